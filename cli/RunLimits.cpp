/*
 * Ends script runs that pass a time limit or get Ctrl-C. pastTheLimit is set as the runner's poll
 * hook, and the SIGINT handler requests a stop and records it for runLimitsInterrupted.
 */
#include "cli/RunLimits.h"

#include "modeller/ScriptRunner.h"

#include <csignal>

namespace {

double gSeconds = 0;
volatile std::sig_atomic_t gInterrupted = 0;

bool pastTheLimit() {
    return scriptRunSeconds() >= gSeconds;
}

void onInterrupt(int signal) {
    if (!scriptRunning()) {
        // Nothing to stop: the interrupt ends the program as it always would.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gInterrupted = 1;
    scriptRequestStop();
}

} // namespace

void runLimitsInstall(double seconds) {
    gSeconds = seconds;
    // With seconds of 0 or less no hook is set, so runs have no time limit.
    if (seconds > 0) scriptSetPollHook(pastTheLimit, nullptr);
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool runLimitsInterrupted() {
    return gInterrupted != 0;
}
