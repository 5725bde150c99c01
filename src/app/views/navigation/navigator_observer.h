// What a navigator tells the objects watching it: every route pushed, replaced, popped or removed,
// by name. The names are those of the routes as the navigator holds them, not as requested.
#pragma once

#include <QString>

#include <optional>

namespace qv {

class NavigatorObserver {
 public:
  virtual ~NavigatorObserver() = default;

  // `previous` is the route that was on top before, if any.
  virtual void didPush(const QString& route, const std::optional<QString>& previous) = 0;
  virtual void didReplace(const QString& newRoute, const QString& oldRoute) = 0;
  // `shownAgain` is the route on top afterwards, if any.
  virtual void didPop(const QString& route, const std::optional<QString>& shownAgain) = 0;
  virtual void didRemove(const QString& route) = 0;
};

}  // namespace qv
