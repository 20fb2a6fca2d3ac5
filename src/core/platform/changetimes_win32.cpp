#include "core/platform/changetimes.h"

namespace platform {

bool KeepsChangeTimes(const std::string&)
{
    // NTFS keeps a change time, but any program that may write a file's
    // attributes can set it back; what cannot be set back, the change
    // journal's sequence number, is not kept in the records yet.
    return false;
}

} // namespace platform
