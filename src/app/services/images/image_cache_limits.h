// Bounds of decoded images kept in memory: Qt's pixmap cache is set to them at start-up, and the
// artwork loader keeps no more than this either.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int kImageCacheMaxImages = 200;
inline constexpr std::int64_t kImageCacheMaxBytes = 64 * 1024 * 1024;

}  // namespace qv
