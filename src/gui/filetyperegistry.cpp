/*
 * Picks the registry at compile time and gives the caller sole ownership; outside Windows it also
 * supplies the places and the tool runner.
 */
#include "gui/filetyperegistry.h"

#ifdef _WIN32
#include "gui/filetyperegistrywindows.h"
#else
#include "gui/filetyperegistrylinux.h"
#endif

std::unique_ptr<FileTypeRegistry> FileTypeRegistry::OpenSystem()
{
#ifdef _WIN32
    return std::make_unique<FileTypeRegistryWindows>();
#else
    return std::make_unique<FileTypeRegistryLinux>(
        FileTypeRegistryLinux::DefaultPlaces(), &FileTypeRegistryLinux::RunToolIfPresent);
#endif
}
