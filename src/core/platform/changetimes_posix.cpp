#include "core/platform/changetimes.h"

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace platform {

bool KeepsChangeTimes(const std::string& path)
{
#ifdef __linux__
    struct statfs about { };
    if (::statfs(path.c_str(), &about) != 0)
        return false;
    // The local disk file systems and tmpfs: the kernel itself sets the
    // change time on every change. Network file systems take the server's
    // word, FUSE the program's; images and FAT hold no time of their own.
    switch (static_cast<unsigned long>(about.f_type)) {
    case 0xEF53: // ext2, ext3, ext4
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // F2FS
    case 0x2FC12FC1: // ZFS
    case 0x3153464A: // JFS
    case 0x52654973: // ReiserFS
    case 0x3434: // NILFS
        return true;
    default:
        return false;
    }
#else
    (void)path;
    return false;
#endif
}

} // namespace platform
