// Layout, texts and commands of the pagination bar.
#include "views/components/qv_pagination.h"

#include "views/components/qv_icon_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

constexpr int kAfterRange = 14;
constexpr int kAroundPageText = 10;
constexpr int kBeforeSelect = 12;

// Ghost and small; inactive until apply() works out the page.
QvIconButton* arrow(QvIcon icon, const QString& tooltip, std::function<void()> onPressed, QWidget* parent) {
  return new QvIconButton({.icon = icon,
                           .tooltip = tooltip,
                           .onPressed = std::move(onPressed),
                           .tone = QvButtonTone::ghost,
                           .size = QvButtonSize::small,
                           .enabled = false},
                          parent);
}

}  // namespace

// The parameters are stored before the body runs because selectParams() reads them while the
// select is being built. apply() comes last, since it writes to all five child widgets.
QvPagination::QvPagination(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  m_range = createQvTextLabel(tokens::bodySmall, this);
  // The command reads the page when the button is pressed, not when it is created, so it stays
  // right after setParams() without being replaced.
  m_previous = arrow(QvIcon::chevronLeft, QStringLiteral("Página anterior"), [this] { goTo(m_params.page - 1); }, this);
  m_pageText = createQvTextLabel(tokens::labelMedium, this);
  m_pageText->setContentsMargins(kAroundPageText, 0, kAroundPageText, 0);
  m_next = arrow(QvIcon::chevronRight, QStringLiteral("Página siguiente"), [this] { goTo(m_params.page + 1); }, this);
  m_pageSize = new QvSelect<int>(selectParams(), this);

  row->addWidget(m_range, 0, Qt::AlignVCenter);
  row->addSpacing(kAfterRange);
  row->addWidget(m_previous, 0, Qt::AlignVCenter);
  row->addWidget(m_pageText, 0, Qt::AlignVCenter);
  row->addWidget(m_next, 0, Qt::AlignVCenter);
  row->addSpacing(kBeforeSelect);
  row->addWidget(m_pageSize, 0, Qt::AlignVCenter);
  apply();
}

// This is how the shown page changes. The arrows and the select only report what was asked for,
// and the bar keeps its old page and size until the caller passes new parameters here.
void QvPagination::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

int QvPagination::pageCountFor(qint64 total, int pageSize) {
  // Also keeps a page size of zero out of the division below.
  if (pageSize < 1 || total <= 0) return 1;
  // Rounds up by the remainder: 101 rows at 25 per page give 4 + 1 = 5 pages, and 100 rows give 4.
  // Adding pageSize - 1 to the total first could overflow for a total near the 64-bit limit.
  const qint64 pages = total / pageSize + (total % pageSize != 0 ? 1 : 0);
  return int(std::min<qint64>(pages, std::numeric_limits<int>::max()));
}

QString QvPagination::rangeText(const Params& p) {
  // In 64 bits: a late page times a large page size leaves the int range.
  const qint64 first = p.total != 0 ? qint64(p.page - 1) * p.pageSize + 1 : 0;
  // The last page is usually not full, so its end is cut to the total: page 3 at 25 per page with
  // 60 rows starts at 2 * 25 + 1 = 51 and ends at 60 rather than 75. The inner maximum keeps the
  // upper bound from falling below 0, which std::clamp does not allow.
  const qint64 last = std::clamp<qint64>(qint64(p.page) * p.pageSize, 0, std::max<qint64>(p.total, 0));
  return QStringLiteral("%1–%2 de %3").arg(first).arg(last).arg(p.total);
}

void QvPagination::apply() {
  m_range->setText(rangeText(m_params));
  m_pageText->setText(QStringLiteral("%1 / %2").arg(m_params.page).arg(m_params.pageCount));
  // The arrows keep their commands; activity follows the page and the loading flag.
  auto previous = m_previous->params();
  // Page 1 has nothing before it, and the last page nothing after it, so with a single page both
  // arrows are off. goTo() does no range check of its own and relies on these two conditions.
  previous.enabled = !m_params.loading && m_params.page > 1;
  m_previous->setParams(std::move(previous));
  auto next = m_next->params();
  next.enabled = !m_params.loading && m_params.page < m_params.pageCount;
  m_next->setParams(std::move(next));
  // Rebuilt in full each time, so new size options and a new current size reach the select
  // together.
  m_pageSize->setParams(selectParams());
}

QvSelect<int>::Params QvPagination::selectParams() const {
  std::vector<QvSelectOption<int>> options;
  options.reserve(m_params.pageSizeOptions.size());
  for (const int n : m_params.pageSizeOptions) {
    options.push_back({.value = n, .label = QStringLiteral("%1 / página").arg(n), .enabled = true});
  }
  // The handler captures the bar itself, which is the select's parent. It looks up the callback
  // when a size is chosen, so it uses the one from the latest setParams().
  return QvSelect<int>::Params{
      .value = m_params.pageSize,
      .options = std::move(options),
      .placeholder = QStringLiteral("Seleccionar"),
      .enabled = true,
      .variant = QvSelectVariant::compact,
      .width = QvSelectWidth::content,
      .fixedWidth = {},
      .onChanged =
          [this](const int& size) {
            // A copy, because the callback may replace the parameters or delete this bar.
            const auto onPageSizeChanged = m_params.onPageSizeChanged;
            if (onPageSizeChanged) onPageSizeChanged(size);
          },
  };
}

void QvPagination::goTo(int page) {
  // Copied before the call, because the callback may well call setParams(), which would replace
  // the stored function while it is still running.
  const auto onPageChanged = m_params.onPageChanged;
  if (onPageChanged) onPageChanged(page);
}

}  // namespace qv
