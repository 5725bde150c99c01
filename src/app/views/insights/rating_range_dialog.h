// The date-range picker of the ratings tab: a start and an end day between 1 January of the
// previous year and today (local time), pre-set to the current range when there is one. Only
// "Aplicar" answers; "Cancelar" and Escape do nothing.
//
// A day the user picks is that calendar day wherever the computer is: the answer runs from the
// first millisecond of the start day to the last millisecond of the end day, both in UTC, which
// is how the ratings tab, its chart and the server read days. A local midnight would fall on the
// day before east of UTC.
#pragma once

#include "core/clock.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QDateEdit;

namespace qv {

class QvButton;

class RatingRangeDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::optional<std::pair<Instant, Instant>> current;
    QDate today;
    std::function<void(Instant from, Instant to)> onConfirmed = {};
    std::function<void()> onClose = {};
  };

  static constexpr int kWidth = 420;

  explicit RatingRangeDialog(Params params, QWidget* parent = nullptr);

  // The first day that may be chosen: 1 January of the year before `today`.
  static QDate firstSelectable(const QDate& today);
  // The first and the last millisecond of the calendar day `day`, in UTC.
  static Instant dayStart(const QDate& day);
  static Instant dayEnd(const QDate& day);
  // The calendar day an instant of the range stands for (its UTC date).
  static QDate calendarDay(Instant instant);

  QDateEdit* startField() const { return m_start; }
  QDateEdit* endField() const { return m_end; }
  QvButton* applyButton() const { return m_apply; }
  QvButton* cancelButton() const { return m_cancel; }

 private:
  void refreshApply();

  Params m_params;
  QDateEdit* m_start;
  QDateEdit* m_end;
  QvButton* m_apply;
  QvButton* m_cancel;
};

// Shows the picker over `anchor`'s window.
void showRatingRangeDialog(QWidget* anchor, std::optional<std::pair<Instant, Instant>> current,
                           std::function<void(Instant from, Instant to)> onConfirmed);

}  // namespace qv
