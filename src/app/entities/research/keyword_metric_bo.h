// The measured metrics of a tracked keyword and how fresh a measurement is.
#pragma once

#include <QString>

#include <array>

namespace qv {

enum class KeywordMetricKindBo { rank, popularity, difficulty };

inline constexpr std::array<KeywordMetricKindBo, 3> kKeywordMetricKinds{
    KeywordMetricKindBo::rank, KeywordMetricKindBo::popularity, KeywordMetricKindBo::difficulty};

enum class KeywordMetricStateBo {
  available,     // measured within the last 48 hours
  pending,       // no measurement time
  stale,         // measured more than 48 hours ago
  partialError,  // a measurement time without a value
};

inline constexpr std::array<KeywordMetricStateBo, 4> kKeywordMetricStates{
    KeywordMetricStateBo::available, KeywordMetricStateBo::pending, KeywordMetricStateBo::stale,
    KeywordMetricStateBo::partialError};

QString valueName(KeywordMetricKindBo kind);
QString valueName(KeywordMetricStateBo state);

}  // namespace qv
