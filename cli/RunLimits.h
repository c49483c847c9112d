// How long a run of fernwick-cli may last: --timeout SECONDS stops every run that goes on
// longer, and Ctrl-C stops the run in progress; both are reported as any stop is
// ("script stopped: interrupted at line 12"). Ctrl-C then ends the program with status
// 130, as the interrupt would have; outside a run it ends it at once.
#pragma once

// Installs the Ctrl-C handler and, with seconds > 0, the time limit of every run.
void runLimitsInstall(double seconds);
// Ctrl-C stopped a run.
bool runLimitsInterrupted();
