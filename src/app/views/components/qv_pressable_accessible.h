// Screen readers' view of a painted Qv widget that can be pressed: the press action, offered
// while the widget allows it, and the factory that hands Qt this view for one widget class.
#pragma once

#include <QAccessibleWidget>

namespace qv {

class QvPressableAccessible : public QAccessibleWidget {
 public:
  using QAccessibleWidget::QAccessibleWidget;

  QStringList actionNames() const override;
  void doAction(const QString& action) override;

 protected:
  virtual bool canPress() const = 0;
  virtual void press() = 0;
};

// Makes Qt build an `Interface` for every widget of class `W`; installs the factory once.
template <typename W, typename Interface>
void installQvAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
      if (auto* widget = qobject_cast<W*>(object)) return new Interface(widget);
      return nullptr;
    });
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace qv
