// Fields, bounds and answer of the ratings date-range picker.
#include "views/insights/rating_range_dialog.h"

#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QTimeZone>

#include <chrono>

namespace qv {
namespace {

// Builds the form that asks for a start and an end day and turns the answer into a pair of UTC
// instants. The constructor creates both date fields and the buttons, and any date change runs
// refreshApply(), which enables "Aplicar" only for an ordered pair. The static helpers convert
// between calendar days and instants, so a range given back as `current` shows the same days
// again. showRatingRangeDialog() puts the form in a modal and ties its close callback to the
// presenter.
constexpr int kRatingRangeDefaultDays = 30;

// The field clamps `value` to `first`..`last`, so a current range that began before the first
// selectable day shows that first day instead.
QDateEdit* ratingRangeField(const QDate& value, const QDate& first, const QDate& last, QWidget* parent) {
  auto* field = new QDateEdit(parent);
  field->setCalendarPopup(true);
  field->setDisplayFormat(QStringLiteral("d/M/yyyy"));
  field->setDateRange(first, last);
  field->setDate(value);
  field->setFixedHeight(36);
  return field;
}

}  // namespace

// Only the year is taken from `today`, so 29 February needs no special case: 29/2/2024 gives
// 1/1/2023.
QDate RatingRangeDialog::firstSelectable(const QDate& today) { return QDate(today.year() - 1, 1, 1); }

Instant RatingRangeDialog::dayStart(const QDate& day) {
  return Instant(std::chrono::milliseconds(day.startOfDay(QTimeZone::utc()).toMSecsSinceEpoch()));
}

// Starts from the next day and steps back one millisecond: 5 March gives 5 March 23:59:59.999 UTC.
// Because the end is inclusive, calendarDay() maps it back to 5 March and not to the 6th.
Instant RatingRangeDialog::dayEnd(const QDate& day) { return dayStart(day.addDays(1)) - std::chrono::milliseconds(1); }

QDate RatingRangeDialog::calendarDay(Instant instant) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).date();
}

RatingRangeDialog::RatingRangeDialog(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("ratingRangeDialog"));
  const QDate first = firstSelectable(m_params.today);
  // Both ends count, hence the minus one: with today on 30 June the start is 29 days earlier, 1
  // June, which makes 30 days.
  QDate start = m_params.today.addDays(-(kRatingRangeDefaultDays - 1));
  QDate end = m_params.today;
  if (m_params.current) {
    start = calendarDay(m_params.current->first);
    end = calendarDay(m_params.current->second);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  column->addWidget(createQvTextLabel(tokens::headlineMedium, QStringLiteral("Rango de fechas"), this));
  auto* fields = new QHBoxLayout();
  fields->setSpacing(12);
  auto* from = new QVBoxLayout();
  from->addWidget(createQvTextLabel(tokens::labelMedium, QStringLiteral("Desde"), this));
  m_start = ratingRangeField(start, first, m_params.today, this);
  m_start->setObjectName(QStringLiteral("ratingRangeStart"));
  from->addWidget(m_start);
  auto* to = new QVBoxLayout();
  to->addWidget(createQvTextLabel(tokens::labelMedium, QStringLiteral("Hasta"), this));
  m_end = ratingRangeField(end, first, m_params.today, this);
  m_end->setObjectName(QStringLiteral("ratingRangeEnd"));
  to->addWidget(m_end);
  fields->addLayout(from);
  fields->addLayout(to);
  column->addLayout(fields);

  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  const QPointer<RatingRangeDialog> self(this);
  m_cancel = new QvButton({.label = QStringLiteral("Cancelar"),
                           .tone = QvButtonTone::ghost,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed =
                               [self] {
                                 if (!self) return;
                                 // Copied to a local because closing may destroy the dialog, and
                                 // with it the member function being called.
                                 const auto close = self->m_params.onClose;
                                 if (close) close();
                               }},
                          this);
  m_apply = new QvButton({.label = QStringLiteral("Aplicar"),
                          .tone = QvButtonTone::primary,
                          .size = QvButtonSize::medium,
                          .variant = QvButtonVariant::text,
                          .onPressed =
                              [self] {
                                if (!self) return;
                                // Both callbacks and both dates are taken before close() runs,
                                // since nothing of `self` may be read after it. The answer is then
                                // delivered with the modal already told to close.
                                const auto confirmed = self->m_params.onConfirmed;
                                const auto close = self->m_params.onClose;
                                const Instant from = dayStart(self->m_start->date());
                                const Instant to = dayEnd(self->m_end->date());
                                if (close) close();
                                if (confirmed) confirmed(from, to);
                              }},
                         this);
  actions->addWidget(m_cancel);
  actions->addWidget(m_apply);
  column->addLayout(actions);
  connect(m_start, &QDateEdit::dateChanged, this, &RatingRangeDialog::refreshApply);
  connect(m_end, &QDateEdit::dateChanged, this, &RatingRangeDialog::refreshApply);
  // The fields got their dates before the signals were connected, so the first check has to be
  // made by hand. It needs m_apply, which is why it comes last.
  refreshApply();
}

void RatingRangeDialog::refreshApply() {
  QvButton::Params params = m_apply->params();
  // Equal days are allowed and give a range of one whole day.
  params.enabled = m_start->date() <= m_end->date();
  m_apply->setParams(std::move(params));
}

void showRatingRangeDialog(QWidget* anchor, std::optional<std::pair<Instant, Instant>> current,
                           std::function<void(Instant from, Instant to)> onConfirmed) {
  // The dialog needs its close callback before the presenter exists. The callback therefore holds
  // this shared slot, which is filled once present() returns; while it is empty, or after the
  // presenter is gone, closing does nothing.
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  auto* dialog = new RatingRangeDialog({.current = current,
                                        .today = QDate::currentDate(),
                                        .onConfirmed = std::move(onConfirmed),
                                        .onClose =
                                            [presenter] {
                                              if (*presenter) (*presenter)->closeModal();
                                            }});
  *presenter = QvModalPresenter::present(anchor, {.content = dialog, .width = RatingRangeDialog::kWidth});
}

}  // namespace qv
