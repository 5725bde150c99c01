// The date-range picker of the ratings tab: a start and an end day between 1 January of the
// previous year and today (local time), pre-set to the current range when there is one. Only
// "Aplicar" answers, with both days' local midnights as UTC instants; "Cancelar" and Escape do
// nothing.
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
  // Local midnight of `day`, as a UTC instant.
  static Instant localMidnight(const QDate& day);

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
