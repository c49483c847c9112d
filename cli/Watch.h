// --watch SCRIPT: run a script, perform the arguments after it, and do both again every
// time the file changes on disk, until the program is interrupted.
#pragma once

#include "cli/Options.h"

#include <functional>
#include <vector>

// perform does one action and returns 0 when it went well. A run that fails (it does not
// compile, is stopped, or a -D does not fit) skips the actions after it, so the outputs
// of the last good run stay as they are. Returns the exit status: 0 after SIGINT, SIGTERM
// or SIGHUP; 1 when the script's folder cannot be watched.
int watchScript(const Action& watch, const std::vector<Action>& after,
                const std::function<int(const Action&)>& perform);
