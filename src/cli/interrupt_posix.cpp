/*
 * Turns SIGINT into a flag that Requested polls.
 */
#include "interrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t requested = 0;

extern "C" void onInterrupt(int)
{
    requested = 1;
}

} // namespace

void Interrupt::Install()
{
    struct sigaction action { };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action once the handler runs, so a second Ctrl-C kills the
    // process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

bool Interrupt::Requested()
{
    return requested != 0;
}
