#include "interrupt.h"

#include <atomic>
#include <windows.h>

namespace {

std::atomic<bool> requested {false};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI onControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // The second one goes on to the system's handler, which ends the program.
    return requested.exchange(true) ? FALSE : TRUE;
}

} // namespace

void Interrupt::Install()
{
    SetConsoleCtrlHandler(onControl, TRUE);
}

bool Interrupt::Requested()
{
    return requested;
}
