// Update scopes by name and the job states the keyword workspace acts on.
#include "entities/analytics/product_analytics_bo.h"

#include <array>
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
