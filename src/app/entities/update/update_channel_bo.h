// The release channel a version check asks for; the stored "stable" preference maps to production.
#pragma once

#include <QString>

namespace qv {

enum class UpdateChannelBo { production, beta };

// "production" or "beta", as the version endpoint receives it.
inline QString wireName(UpdateChannelBo channel) {
  return channel == UpdateChannelBo::beta ? QStringLiteral("beta") : QStringLiteral("production");
}

}  // namespace qv
