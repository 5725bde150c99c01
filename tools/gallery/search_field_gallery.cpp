// Gallery page of QvSearchField: idle with the shortcut hint, focused, with text, searching.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "views/components/qv_search_field.h"

#include <QLabel>

namespace qv::gallery {

namespace {

QvSearchField::Params tableParams(const QString& value, bool loading = false) {
  return {.value = value,
          .hint = QStringLiteral("Buscar keyword o nota…"),
          .shortcutLabel = QStringLiteral("Ctrl/⌘ F"),
          .debounce = std::chrono::milliseconds(300),
          .loading = loading,
          .onChanged = [](const QString&) {}};
}

// The field in a shown window, focused or not, with the caret after the text when focused.
QWidget* shot(QvSearchField::Params params, bool focused) {
  GalleryStage stage(QSize(340, 60));
  auto* field = stage.place<QvSearchField>(std::move(params), QPoint(12, 12), 316);
  return stage.shoot(
      [field, focused] {
        // The window hands its only focusable widget the focus on its own.
        if (focused) {
          field->setFocus(Qt::ShortcutFocusReason);
        } else {
          field->clearFocus();
        }
      },
      field);
}

}  // namespace

bool renderSearchFieldPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvSearchField"), {QStringLiteral("not focused"), QStringLiteral("focused")});
  sheet.addRow(QStringLiteral("empty"), {shot(tableParams({}), false), shot(tableParams({}), true)});
  sheet.addRow(QStringLiteral("with text"),
               {shot(tableParams(QStringLiteral("meditación")), false), shot(tableParams(QStringLiteral("meditación")), true)});
  sheet.addRow(QStringLiteral("loading"), {shot(tableParams(QStringLiteral("meditación"), true), false),
                                           shot(tableParams({}, true), true)});
  return sheet.save(folder, QStringLiteral("search_field"));
}

}  // namespace qv::gallery
