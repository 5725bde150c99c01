// The navigator of the root view as pages see it: named routes on a stack. Pages find it in the
// view tree; the root view provides the real one.
#pragma once

#include <QObject>
#include <QString>

namespace qv {

class RouteNavigator : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Shows the page of `name` on top of the current one.
  virtual void pushNamed(const QString& name) = 0;
  // Shows the page of `name` and removes every other route (sign-in, sign-out, expiry).
  virtual void pushNamedAndRemoveAll(const QString& name) = 0;
  // Goes back to the previous route; nothing when there is none.
  virtual void pop() = 0;
  // The name of the route on top; empty before the first one.
  virtual QString currentRouteName() const = 0;
};

}  // namespace qv
