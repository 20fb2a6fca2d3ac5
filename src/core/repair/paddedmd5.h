#pragma once
// The MD5 of a PAR2 slice: its bytes, then zeros up to the slice size, as
// the set's maker padded a file's last slice. A slice may be larger than
// TMD5 takes at a time.

#include "digest/md5.h"

#include <cstdint>

TMD5Digest PaddedMd5(const std::uint8_t* bytes, std::uint64_t count, std::uint64_t size);
