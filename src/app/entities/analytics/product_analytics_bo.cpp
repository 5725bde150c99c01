// A dashboard's period, update scopes by name and the job states the keyword workspace acts on.
#include "entities/analytics/product_analytics_bo.h"

#include <array>
#include <chrono>
#include <utility>

namespace qv {
namespace {

constexpr std::array<std::pair<UpdateScopeBo, const char*>, 4> kScopeNames{{
    {UpdateScopeBo::app, "app"},
    {UpdateScopeBo::context, "context"},
    {UpdateScopeBo::keywords, "keywords"},
    {UpdateScopeBo::ratings, "ratings"},
}};

}  // namespace

std::optional<int> periodDaysOf(const std::optional<Instant>& fromUtc, const std::optional<Instant>& toUtc) {
  if (!fromUtc || !toUtc) return std::nullopt;
  const auto hours = std::chrono::duration_cast<std::chrono::hours>(*toUtc - *fromUtc).count();
  // A period ends at the moment it was chosen: its length in whole days, rounded, plus its last day.
  return int((hours + 12) / 24) + 1;
}

QString updateScopeName(UpdateScopeBo scope) {
  for (const auto& [value, name] : kScopeNames) {
    if (value == scope) return QString::fromLatin1(name);
  }
  return {};
}

std::optional<UpdateScopeBo> updateScopeNamed(const QString& name) {
  for (const auto& [value, text] : kScopeNames) {
    if (name == QLatin1String(text)) return value;
  }
  return std::nullopt;
}

bool UpdateJobBo::active() const { return status == u"queued" || status == u"running"; }

bool UpdateJobBo::terminal() const { return status == u"completed" || status == u"partial" || status == u"failed"; }

}  // namespace qv
