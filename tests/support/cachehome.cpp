#include "cachehome.h"

// Every test program built with this file gets its own cache folder.
namespace {
const auto* const registered = ::testing::AddGlobalTestEnvironment(new CacheHome);
}
