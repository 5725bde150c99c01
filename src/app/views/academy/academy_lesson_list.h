// The academy sheet's lesson list: the search field, the welcome lesson, one expandable group per
// category (each remembers whether it is open while the sheet lives), the empty texts and
// "Cargar más clases".
#pragma once

#include "entities/academy/academy_lesson_bo.h"
#include "state/academy/academy_state.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qv {

class QvButton;
class QvSearchField;

class AcademyLessonList final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::function<void(const QString& text)> onSearch;
    std::function<void(const AcademyLessonBo& lesson)> onSelect;
    std::function<void()> onMore;
  };

  static constexpr int kSearchMaxLength = 120;

  explicit AcademyLessonList(Params params, QWidget* parent = nullptr);

  // The rows are built again only when something they show changed.
  void setState(const AcademyState& state);

  QvSearchField* searchField() const { return m_search; }
  bool isGroupExpanded(const QString& categoryUuid) const { return !m_collapsed.value(categoryUuid, false); }
  void setGroupExpanded(const QString& categoryUuid, bool expanded);

 private:
  // What the rows show; the rows are rebuilt when it changes.
  struct Shown {
    QList<AcademyLessonBo> items;
    std::optional<AcademyLessonBo> welcome;
    QString selectedUuid;
    QString query;
    qint64 total = 0;
    bool searching = false;
    bool operator==(const Shown&) const = default;
  };

  void rebuild();

  Params m_params;
  QvSearchField* m_search = nullptr;
  QWidget* m_rows = nullptr;
  QVBoxLayout* m_rowsLayout = nullptr;
  std::optional<Shown> m_shown;
  QHash<QString, bool> m_collapsed;  // by category id; groups start expanded
};

}  // namespace qv
