// The press action of pressable Qv widgets.
#include "views/components/qv_pressable_accessible.h"

namespace qv {

QStringList QvPressableAccessible::actionNames() const {
  QStringList names = QAccessibleWidget::actionNames();
  if (canPress()) names.prepend(pressAction());
  return names;
}

void QvPressableAccessible::doAction(const QString& action) {
  if (action == pressAction()) {
    press();
    return;
  }
  QAccessibleWidget::doAction(action);
}

}  // namespace qv
