/*
 * Registers a CacheHome as a GoogleTest global environment during static initialization.
 */
#include "core/cachehome.h"

namespace {
const auto* const registered = ::testing::AddGlobalTestEnvironment(new CacheHome);
}
