#include "bootstrap/entry_point.h"

#include "platform/platform_plugins.h"

#include <QLabel>
#include <QMainWindow>

extern "C" Q_DECL_EXPORT void quorvanta_main(qv::PluginRegistry* registry, QMainWindow* window) {
  qv::setPlatformRegistry(registry);
  auto* label = new QLabel(QStringLiteral("Quorvanta"), window);
  label->setAlignment(Qt::AlignCenter);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPointSize(28);
  label->setFont(font);
  window->setCentralWidget(label);
}
