// Labels, the opportunities card with its rows, and the opportunity detail with its history chart.
#include "views/research/keyword_opportunities_panel.h"

#include "services/images/artwork_loader.h"
#include "state/insights/market_insights_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/shell/desktop_shell_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_overlay_card.h"
#include "views/components/qv_right_edge_surface.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"
#include "views/keyword_dashboard/keyword_competitor_drawer.h"
#include "views/navigation/view_scope.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qv {

namespace {

// Lists an app's keyword opportunities in a card and opens one of them as a detail at the right
// edge. The data goes from paramsFor into the panel, rebuild turns it into rows, and a row's press
// runs showOpportunity, which builds the detail, lends it the holders found above the panel and
// waits for its surface to close. The detail asks the keywords cubit whether the keyword is
// tracked; that answer, the cubit's state and the last failure decide in render what its buttons
// and error line show. Callbacks hold guarded pointers, because a widget may be gone by the time a
// press or a suspended task comes back to it.
constexpr int kOpportunityPanelPadding = 20;
constexpr int kOpportunityBadgeSize = 42;
constexpr int kOpportunityChartHeight = 150;
const QColor kOpportunityChipFill{0xF2, 0xF4, 0xF8};

// Texts wrap unless told otherwise. The rows pass false because they cut their texts to one line
// themselves, and the history labels because a wrap layout places them whole.
QLabel* opportunityText(const tokens::TextStyle& style, const QString& text, const QString& name, QWidget* parent,
                        bool wrap = true) {
  QLabel* label = createQvTextLabel(style, text, parent);
  label->setObjectName(name);
  label->setWordWrap(wrap);
  return label;
}

// Pads with a zero to two digits: 7 gives "07" and 12 stays "12".
QString opportunityTwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// The day comes first whatever the system's locale: 5 March 2024 gives "05/03/2024".
QString opportunityDateOf(const QDate& date) {
  return opportunityTwoDigits(date.day()) + QLatin1Char('/') + opportunityTwoDigits(date.month()) + QLatin1Char('/') +
         QString::number(date.year());
}

// The zone decides which calendar day the instant falls on, so callers choose it on purpose.
// Anything finer than a millisecond is cut off.
QDateTime opportunityDateTime(Instant instant, const QTimeZone& zone) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

// The upper end of the history chart's axis: the best position (201 - 1) and a little room above.
constexpr double kOpportunityChartTop = 210.0;

// The line of positions of the last days; position 1 at the top, gaps left open.
class OpportunityHistoryChart final : public QWidget {
 public:
  // Takes points as opportunityHistoryPoints makes them: x is the index of the day, y grows with a
  // better position, and an empty entry is a day without a position.
  OpportunityHistoryChart(QList<std::optional<QPointF>> points, QWidget* parent)
      : QWidget(parent), m_points(std::move(points)) {
    setObjectName(QStringLiteral("opportunityHistoryChart"));
    setFixedHeight(kOpportunityChartHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the pen's width and the dots at the outermost points, which would
    // be clipped at the widget's edge.
    const QRectF plot = QRectF(rect()).adjusted(8, 8, -8, -8);
    painter.setPen(QPen(tokens::border, 1));
    // Four equal bands need five lines, hence the loop up to and including kLines.
    constexpr int kLines = 4;
    for (int i = 0; i <= kLines; ++i) {
      const double y = plot.top() + plot.height() * i / kLines;
      painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    const qsizetype last = m_points.size() - 1;
    const auto place = [&](const QPointF& point) {
      // A single entry has no span to divide by, so it stands in the centre.
      const double x = last > 0 ? plot.left() + plot.width() * point.x() / double(last) : plot.center().x();
      // Scales 0 to 210 over the plot's height. Position 1 arrives as 200 and lands 200 / 210,
      // about 95 %, of the way up; positions of 201 and beyond arrive as 0 or less and are held at
      // the bottom edge by the clamp.
      const double y = plot.bottom() - plot.height() * std::clamp(point.y(), 0.0, kOpportunityChartTop) / kOpportunityChartTop;
      return QPointF(x, y);
    };
    painter.setPen(QPen(tokens::primary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // Tells whether the previous day had a point, and so whether the next one continues the line
    // or starts a new piece.
    bool open = false;
    for (qsizetype i = 0; i < m_points.size(); ++i) {
      const std::optional<QPointF>& point = m_points.at(i);
      if (!point) {
        // The next point then begins with moveTo, so no line is drawn across the missing days.
        open = false;
        continue;
      }
      const QPointF at = place(*point);
      if (open) path.lineTo(at);
      else path.moveTo(at);
      open = true;
      // A point between two gaps would draw nothing: it gets a dot.
      const bool alone = (i == 0 || !m_points.at(i - 1)) && (i == last || !m_points.at(i + 1));
      if (alone) painter.drawEllipse(at, 1.5, 1.5);
    }
    // drawPath also fills with the current brush, joining the ends of open pieces; without a brush
    // just the line is drawn.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  }

 private:
  QList<std::optional<QPointF>> m_points;
};

// A title that opens and closes the body below it; closed at first.
QWidget* opportunitySection(const QString& title, QWidget* body, QWidget* parent) {
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("opportunitySection"));
  // OpportunityDetail::section finds a section by this property, as all sections share one object
  // name.
  section->setProperty("sectionTitle", title);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* toggle = new QvButton({.label = title,
                               .tone = QvButtonTone::ghost,
                               .size = QvButtonSize::small,
                               .variant = QvButtonVariant::text,
                               .icon = QvIcon::chevronRight},
                              section);
  toggle->setObjectName(QStringLiteral("opportunitySectionToggle"));
  body->setParent(section);
  // Hidden explicitly, so showing the detail later does not show the body along with the other
  // children.
  body->setVisible(false);
  const QPointer<QWidget> shown(body);
  const QPointer<QvButton> button(toggle);
  // The callback has to point at the button itself, so the button is made first and gets its
  // callback through a second set of params.
  QvButton::Params params = toggle->params();
  params.onPressed = [shown, button] {
    if (!shown || !button) return;
    // isVisible() is also false below a hidden ancestor, but a press can only come from a toggle
    // on screen, so here it tells the body's own state.
    const bool open = !shown->isVisible();
    shown->setVisible(open);
    // Copies the button's current params, so the label, the tone and this callback stay and just
    // the arrow changes.
    QvButton::Params next = button->params();
    next.icon = open ? QvIcon::chevronDown : QvIcon::chevronRight;
    button->setParams(std::move(next));
  };
  toggle->setParams(std::move(params));
  column->addWidget(toggle, 0, Qt::AlignLeft);
  column->addWidget(body);
  return section;
}

// The workspace's insights holder opens the store page; where the detail cannot reach it, the
// shell's opener does, in the opportunity's storefront.
void openOpportunityAppStore(QWidget* from, const QString& storeAppId, const QString& storefront) {
  // The insights call takes no storefront, as opposed to the shell's. Where neither holder is
  // found nothing happens.
  if (!from) return;
  if (MarketInsightsCubit* insights = lookup<MarketInsightsCubit>(from)) {
    detach(insights->openAppStore(storeAppId));
  } else if (DesktopShellCubit* shell = lookup<DesktopShellCubit>(from)) {
    // The storefront goes out in lower case however it came in: "ES" is passed as "es".
    detach(shell->openAppStore(storeAppId, storefront.toLower()));
  }
}

Task<void> checkOpportunityTracking(QPointer<KeywordsCubit> cubit, QString contextUuid, QString keyword,
                                    QString keywordUuid, std::function<void(std::optional<bool>)> done) {
  // The arguments are taken by value because the coroutine outlives the call that started it, and
  // references to the caller's locals would dangle after the first suspension. Without a cubit
  // `done` is not called, so startCheck settles that case beforehand.
  if (!cubit) co_return;
  Task<std::optional<bool>> call = cubit->opportunityIsTracked(contextUuid, keyword, keywordUuid);
  // An empty result means that there was no answer, which is different from an answer of false.
  // `done` runs after a suspension, so it has to check for itself that its receiver still exists.
  const std::optional<bool> tracked = co_await std::move(call);
  done(tracked);
}

// `done` hears whether the keyword is tracked in that context afterwards.
Task<void> trackOpportunityKeyword(QPointer<KeywordsCubit> cubit, QString contextUuid, QString keyword,
                                   std::function<void(bool)> done) {
  // Ends without calling `done`, so a caller that needs an outcome must check the cubit first, as
  // OpportunityDetail::track does.
  if (!cubit) co_return;
  Task<bool> call = cubit->trackOpportunity(contextUuid, keyword);
  const bool tracked = co_await std::move(call);
  done(tracked);
}

}  // namespace

// ---- labels

QString opportunityCategoryLabel(const QString& category) {
  // The codes are compared exactly, case included. A code not listed here gets the general word,
  // so a new category still shows a readable label.
  if (category == QLatin1String("recovery")) return QStringLiteral("Recuperar posiciones");
  if (category == QLatin1String("quick_win")) return QStringLiteral("Acercarse al Top 3");
  if (category == QLatin1String("growth")) return QStringLiteral("Acercarse al Top 10");
  if (category == QLatin1String("competitive_gap")) return QStringLiteral("Brecha competitiva relevante");
  return QStringLiteral("Oportunidad");
}

// An unlisted action falls through to the general advice, so the detail's action line is not left
// blank.
QString opportunityActionText(const QString& recommendedAction) {
  if (recommendedAction == QLatin1String("title"))
    return QStringLiteral("Valora trabajar esta keyword en el título de la app.");
  if (recommendedAction == QLatin1String("keyword_field"))
    return QStringLiteral("Valora incluirla en el subtitle o campo de keywords.");
  if (recommendedAction == QLatin1String("screenshots"))
    return QStringLiteral("Valora reforzar este beneficio en el texto de screenshots.");
  if (recommendedAction == QLatin1String("new_app"))
    return QStringLiteral("Investiga el cluster antes de valorar una nueva aplicación.");
  return QStringLiteral("Revisa la keyword y su contexto competitivo.");
}

// Keeps three cases apart: no value is missing evidence, 0 is a confirmed absence, and another
// number is the position itself, so 7 gives "Pos. 7".
QString opportunityPositionLabel(std::optional<std::int64_t> position) {
  if (!position) return QStringLiteral("Sin evidencia");
  if (*position == 0) return QStringLiteral("No posiciona (confirmado)");
  return QStringLiteral("Pos. ") + QString::number(*position);
}

// Both limits belong to the higher band: 70 is success, 45 is warning. The unrounded score
// decides, so 69.6 reads 70 in a row's badge and still has the warning colour.
QColor opportunityScoreColor(double score) {
  if (score >= 70) return tokens::success;
  if (score >= 45) return tokens::warning;
  return tokens::secondaryText;
}

// Each day keeps its index as x even when it is a gap, so the time axis stays even. Positions are
// turned round so that a better one lies higher: a history of 3, nothing, 0, 10 gives (0, 198),
// two gaps and (3, 191). Missing evidence and confirmed absence look the same here; the labels
// below tell them apart.
QList<std::optional<QPointF>> opportunityHistoryPoints(const QList<std::optional<std::int64_t>>& history) {
  QList<std::optional<QPointF>> points;
  for (qsizetype i = 0; i < history.size(); ++i) {
    const std::optional<std::int64_t>& position = history.at(i);
    if (!position || *position == 0) points << std::nullopt;
    else points << QPointF(double(i), 201.0 - double(*position));
  }
  return points;
}

// The history runs from the oldest day to the chosen one, so the distance is counted back from the
// end. Of eight entries the first reads "-7d" and the last "Fecha elegida"; a history of 5 and 0
// gives "-1d: Pos. 5" and "Fecha elegida: No posiciona (confirmado)".
QStringList opportunityHistoryLabels(const QList<std::optional<std::int64_t>>& history) {
  QStringList labels;
  const qsizetype last = history.size() - 1;
  for (qsizetype i = 0; i < history.size(); ++i) {
    const QString when = i == last ? QStringLiteral("Fecha elegida") : QStringLiteral("-%1d").arg(last - i);
    labels << when + QStringLiteral(": ") + opportunityPositionLabel(history.at(i));
  }
  return labels;
}

// ---- MetricChip

MetricChip::MetricChip(const QString& label, const QString& value, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("metricChip"));
  // The id selector keeps the border and fill on the chip itself. A selector for QFrame would also
  // match the label inside, since QLabel derives from it.
  setStyleSheet(QStringLiteral("#metricChip { background: %1; border: 1px solid %2; border-radius: 6px; }")
                    .arg(qvCss(kOpportunityChipFill), qvCss(tokens::border)));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(8, 4, 8, 4);
  m_text = createQvTextLabel(tokens::labelLarge, label + QStringLiteral(" · ") + value, this);
  line->addWidget(m_text);
}

QString MetricChip::text() const { return m_text->text(); }

// ---- OpportunityRow

OpportunityRow::OpportunityRow(KeywordOpportunityBo opportunity, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), m_opportunity(std::move(opportunity)), m_onPressed(std::move(onPressed)) {
  setObjectName(QStringLiteral("opportunityRow"));
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the row, a click does not focus it, so using the mouse leaves the keyboard focus
  // where it was.
  setFocusPolicy(Qt::TabFocus);
  // Assistive tools get the whole keyword, even when the label shows it cut.
  setAccessibleName(m_opportunity.keyword);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(4, 10, 4, 10);
  line->setSpacing(12);

  const QColor color = opportunityScoreColor(m_opportunity.score);
  // The badge shows a whole number, with halves rounded away from zero: 72.5 reads 73.
  auto* badge = new QLabel(QString::number(std::lround(m_opportunity.score)), this);
  badge->setObjectName(QStringLiteral("opportunityScore"));
  badge->setTextFormat(Qt::PlainText);
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(kOpportunityBadgeSize, kOpportunityBadgeSize);
  // The fill is the score's own colour at alpha 31 of 255, about 12 %. It needs the HexArgb form,
  // as HexRgb would drop the alpha.
  badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; font-weight: 700; "
                                      "font-size: 15px; }")
                           .arg(color.name(QColor::HexRgb), qvWithAlpha(color, 31).name(QColor::HexArgb)));
  line->addWidget(badge);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  QLabel* keyword = opportunityText(tokens::labelLarge, QString(), QStringLiteral("opportunityKeyword"), this, false);
  keyword->setMinimumWidth(40);
  // With the Ignored policy a long keyword does not widen the row through its size hint. The label
  // takes the width the layout has left, and resizeEvent cuts the text to it.
  keyword->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  keyword->setText(m_opportunity.keyword);
  m_keyword = keyword;
  // The tooltip holds the whole keyword, which the label may have to cut.
  keyword->setToolTip(qvPlainToolTip(m_opportunity.keyword));
  texts->addWidget(keyword);
  // The class name is needed in the call: the label being declared is itself called facts and
  // hides the static function.
  QLabel* facts = opportunityText(tokens::bodySmall, OpportunityRow::facts(m_opportunity),
                                  QStringLiteral("opportunityFacts"), this, false);
  facts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  facts->setMinimumWidth(40);
  facts->setToolTip(qvPlainToolTip(OpportunityRow::facts(m_opportunity)));
  m_facts = facts;
  texts->addWidget(facts);
  // The texts take all the spare width, so the arrow stands at the right end.
  line->addLayout(texts, 1);
  line->addWidget(new QvGlyph({.icon = QvIcon::chevronRight, .size = 18, .color = tokens::faintText}, this));
}

// A quick_win with popularity 45, difficulty 37.6 and position 7 reads "Acercarse al Top 3 · Pop.
// 45 · Dif. 38 · Pos. 7". factsFitting relies on the position standing last.
QString OpportunityRow::facts(const KeywordOpportunityBo& opportunity) {
  return opportunityCategoryLabel(opportunity.category) + QStringLiteral(" · Pop. ") +
         QString::number(opportunity.popularity) + QStringLiteral(" · Dif. ") +
         QString::number(std::lround(opportunity.difficulty)) + QStringLiteral(" · ") +
         opportunityPositionLabel(opportunity.currentPosition);
}

// Cuts the middle of the line and keeps the position, which plain eliding would lose first. If the
// whole needs 260, the position part 50 and the width is 200, the text before the position is cut
// to 150 and the position follows it in full.
QString OpportunityRow::factsFitting(const KeywordOpportunityBo& opportunity, const QFontMetrics& metrics, int width) {
  const QString whole = facts(opportunity);
  if (metrics.horizontalAdvance(whole) <= width) return whole;
  const QString position = QStringLiteral(" · ") + opportunityPositionLabel(opportunity.currentPosition);
  // Removes the position by its length, which works only while facts() ends with exactly this
  // text, separator included. A change to one of the two has to be made in the other.
  const QString lead = whole.left(whole.size() - position.size());
  const int room = width - metrics.horizontalAdvance(position);
  const QString cut = metrics.elidedText(lead, Qt::ElideRight, room);
  // Too narrow for even the position with something before it: the whole line is cut instead.
  if (room <= metrics.horizontalAdvance(QStringLiteral("…")) || cut.isEmpty())
    return metrics.elidedText(whole, Qt::ElideRight, width);
  return cut + position;
}

void OpportunityRow::press() {
  // A copy: the callback may rebuild the list this row belongs to.
  if (const auto onPressed = m_onPressed) onPressed();
}

void OpportunityRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The keyword is cut with an ellipsis to the width it gets, once the layout has placed it.
  if (QLayout* rows = layout()) rows->activate();
  // Cuts from the stored keyword and not from the label's text, so a row that grows wider gets the
  // lost letters back.
  m_keyword->setText(m_keyword->fontMetrics().elidedText(m_opportunity.keyword, Qt::ElideRight, m_keyword->width()));
  // The facts are also made anew from the opportunity at each width, for the same reason.
  m_facts->setText(factsFitting(m_opportunity, m_facts->fontMetrics(), m_facts->width()));
}

void OpportunityRow::focusInEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  // Only focus that arrives by keyboard is marked. Focus set by code with another reason leaves
  // the row unmarked.
  m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
  update();
  QWidget::focusInEvent(event);
}

void OpportunityRow::focusOutEvent(QFocusEvent* event) {
  m_keyboardFocus = false;
  // The mark is painted by the row itself, so a change of the flag needs a repaint of its own.
  update();
  QWidget::focusOutEvent(event);
}

void OpportunityRow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Qt paints a widget before its children, so the fill lies behind the badge and the texts.
  if (highlighted()) {
    QPainter painter(this);
    painter.fillRect(rect(), tokens::hoverFill);
  }
}

void OpportunityRow::mouseReleaseEvent(QMouseEvent* event) {
  // The press counts at the release and inside the row, so dragging off the row before letting go
  // cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    // The event is settled before press(), and nothing touches the row after it, as the callback
    // may replace the list that holds this row.
    event->accept();
    press();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// Return, the keypad's Enter and Space do what a click does. Other keys go to the base class,
// which leaves them to the parent, so Escape still reaches an overlay around the row.
void OpportunityRow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    event->accept();
    press();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- KeywordOpportunitiesPanel

KeywordOpportunitiesPanel::Params KeywordOpportunitiesPanel::paramsFor(const AppVisibilityOverviewBo& overview,
                                                                       std::optional<QString> marketContextUuid) {
  Params params{.opportunities = overview.opportunities,
                .opportunityCount = overview.opportunityCount,
                .storefront = overview.storefront,
                .generatedAt = overview.generatedAt,
                .marketContextUuid = std::move(marketContextUuid),
                .storeAppId = overview.storeAppId};
  // The day and the count of analysed keywords come from the same, last entry, so they describe
  // one day. Without entries both stay unset: the subtitle then says "hasta ayer", the footer
  // counts the listed opportunities, and the detail has no button for all competitors.
  if (!overview.opportunityDays.isEmpty()) {
    params.day = overview.opportunityDays.last().day;
    params.analyzedCount = overview.opportunityDays.last().analyzedCount;
  }
  return params;
}

// Uses UTC, so the day does not shift with the user's zone; the texts that show it say "UTC" next
// to it.
QString KeywordOpportunitiesPanel::date(Instant instant) {
  return opportunityDateOf(opportunityDateTime(instant, QTimeZone::utc()).date());
}

// Can differ from date() for the same instant: 23:30 UTC on 4 May gives 04/05 there and 05/05 here
// in a zone two hours ahead.
QString KeywordOpportunitiesPanel::localDate(Instant instant, const QTimeZone& zone) {
  return opportunityDateOf(opportunityDateTime(instant, zone).date());
}

KeywordOpportunitiesPanel::KeywordOpportunitiesPanel(Params params, QWidget* parent)
    : QFrame(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("keywordOpportunitiesPanel"));
  setProperty("qvCard", true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kOpportunityPanelPadding, kOpportunityPanelPadding, kOpportunityPanelPadding,
                             kOpportunityPanelPadding);
  column->setSpacing(6);

  auto* header = new QHBoxLayout();
  header->setSpacing(6);
  QLabel* title = opportunityText(tokens::headlineMedium, QStringLiteral("Oportunidades para mejorar tu posicionamiento"),
                                  QStringLiteral("opportunitiesTitle"), this);
  header->addWidget(title, 1);
  auto* info = new QvGlyph({.icon = QvIcon::info,
                            .size = 16,
                            .color = tokens::secondaryText,
                            .tooltip = QStringLiteral("Prioriza demanda, viabilidad, relevancia y evidencia competitiva. "
                                                      "No es una garantía de posicionamiento.")},
                           this);
  info->setObjectName(QStringLiteral("opportunitiesInfo"));
  header->addWidget(info, 0, Qt::AlignTop);
  column->addLayout(header);
  m_subtitle = opportunityText(tokens::bodySmall, QString(), QStringLiteral("opportunitiesSubtitle"), this);
  column->addWidget(m_subtitle);
  column->addSpacing(6);

  // A slot of its own for the list or the empty text, so rebuild can swap that part and leave
  // header and footer alone. Its stretch gives it the height the other parts leave.
  m_bodyColumn = new QVBoxLayout();
  m_bodyColumn->setContentsMargins(0, 0, 0, 0);
  column->addLayout(m_bodyColumn, 1);

  m_footer = opportunityText(tokens::bodySmall, QString(), QStringLiteral("opportunitiesFooter"), this);
  column->addSpacing(6);
  column->addWidget(m_footer);
  // Comes last because it writes into the subtitle, the footer and the body column made above.
  rebuild();
}

void KeywordOpportunitiesPanel::setParams(Params params) {
  // The overview page sends params with each render of its overview, changed or not. Returning
  // early for equal ones keeps the list's rows, their focus and its scroll position.
  if (params == m_params) return;
  m_params = std::move(params);
  rebuild();
}

// Reads for example "ES · 12 detectadas · 04/05/2024 UTC". The number is the count handed over,
// not the number of rows in the list.
QString KeywordOpportunitiesPanel::subtitle() const {
  const QString day = m_params.day ? date(*m_params.day) : QStringLiteral("hasta ayer");
  return m_params.storefront.toUpper() + QStringLiteral(" · ") + QString::number(m_params.opportunityCount) +
         QStringLiteral(" detectadas · ") + day + QStringLiteral(" UTC");
}

QString KeywordOpportunitiesPanel::footer() const {
  // Without a count of analysed keywords the number of listed opportunities stands in for it.
  const std::int64_t candidates = m_params.analyzedCount.value_or(m_params.opportunities.size());
  return QStringLiteral("Mejores oportunidades del conjunto analizado. Calculado ") +
         localDate(m_params.generatedAt, QTimeZone::systemTimeZone()) + QStringLiteral(" · ") +
         QString::number(candidates) + QStringLiteral(" candidatas evaluadas (máximo 5.000).");
}

QString KeywordOpportunitiesPanel::emptyText() const {
  if (!m_params.opportunities.isEmpty()) return QString();
  // Comparing the optional with 0 is true just for a known count of 0. An unknown count goes on to
  // the general text, which does not claim that data is lacking.
  if (m_params.analyzedCount == 0) return QStringLiteral("No hay datos de SERP suficientes para esta fecha.");
  return QStringLiteral("No hay oportunidades relevantes con datos suficientes en el conjunto analizado.");
}

// The search goes through the nested widgets of the scroll area. While the empty text shows, the
// body is a label without rows and the list comes back empty.
QList<OpportunityRow*> KeywordOpportunitiesPanel::rows() const {
  return m_body ? m_body->findChildren<OpportunityRow*>() : QList<OpportunityRow*>();
}

void KeywordOpportunitiesPanel::rebuild() {
  m_subtitle->setText(subtitle());
  m_footer->setText(footer());
  // A row's own press may lead here: the old list goes once control is back in the event loop.
  if (m_body) {
    // Deletion waits, so the old body is hidden and taken out of the layout now; otherwise it
    // would share the space with its successor until then. Clearing the pointer keeps rows() from
    // finding the old rows.
    m_body->hide();
    m_bodyColumn->removeWidget(m_body);
    m_body->deleteLater();
    m_body = nullptr;
  }
  if (m_params.opportunities.isEmpty()) {
    QLabel* empty = opportunityText(tokens::bodyMedium, emptyText(), QStringLiteral("opportunitiesEmpty"), this);
    empty->setAlignment(Qt::AlignCenter);
    m_body = empty;
    m_bodyColumn->addWidget(m_body, 1);
    return;
  }
  const QvScrollList scroll = createQvScrollList(Qt::Vertical, 8, this);
  scroll.area->setObjectName(QStringLiteral("opportunitiesList"));
  // The rows' callbacks guard against the panel being gone when they run.
  const QPointer<KeywordOpportunitiesPanel> self(this);
  int index = 0;
  for (const KeywordOpportunityBo& opportunity : m_params.opportunities) {
    // The index counts dividers as well as rows: rows land at 0, 2, 4 and dividers at 1, 3, with
    // none before the first row. Both insertions advance it, which keeps the order.
    if (index > 0) scroll.layout->insertWidget(index++, new QvDivider({}, scroll.content));
    auto* row = new OpportunityRow(
        opportunity,
        [self, opportunity] {
          if (!self) return;
          // The opportunity is the copy captured with the row, while the rest is read at the
          // press. showOpportunity takes these by value, so a later setParams does not change what
          // an open detail works with.
          const Params& p = self->m_params;
          detach(showOpportunity(self, opportunity, p.marketContextUuid, p.storefront, p.storeAppId, p.day));
        },
        scroll.content);
    scroll.layout->insertWidget(index++, row);
  }
  m_body = scroll.area;
  m_bodyColumn->addWidget(m_body, 1);
}

// ---- OpportunityDetail

OpportunityDetail::OpportunityDetail(Params params, KeywordsCubit* cubit, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(cubit) {
  // The constructor lays out everything that stays fixed for this opportunity and leaves the track
  // button, the retry button and the error line to render.
  setObjectName(QStringLiteral("opportunityDetail"));
  // A reference into the detail's own params, good for this constructor. Callbacks that run later
  // capture copies or the guarded pointer instead.
  const KeywordOpportunityBo& o = m_params.opportunity;
  const QPointer<OpportunityDetail> self(this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const QvScrollList scroll = createQvScrollList(Qt::Vertical, 8, this);
  scroll.area->setObjectName(QStringLiteral("opportunityDetailScroll"));
  outer->addWidget(scroll.area);
  auto* content = new QWidget(scroll.content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(12);
  scroll.layout->insertWidget(0, content);

  // Without a store id the line reads "App seleccionada" followed by the storefront.
  column->addWidget(opportunityText(tokens::bodySmall,
                                    QStringLiteral("App ") + m_params.storeAppId.value_or(QStringLiteral("seleccionada")) +
                                        QStringLiteral(" · ") + m_params.storefront.toUpper(),
                                    QStringLiteral("opportunityCaption"), content));
  auto* heading = new QHBoxLayout();
  heading->addWidget(opportunityText(tokens::headlineLarge, o.keyword, QStringLiteral("opportunityHeading"), content), 1);
  m_close = new QvIconButton({.icon = QvIcon::close, .tooltip = QStringLiteral("Cerrar"), .onPressed = [self] {
                                if (self) self->close();
                              }},
                             content);
  m_close->setObjectName(QStringLiteral("opportunityClose"));
  heading->addWidget(m_close, 0, Qt::AlignTop);
  column->addLayout(heading);

  auto* chips = new QWidget(content);
  chips->setObjectName(QStringLiteral("opportunityChips"));
  auto* wrap = new QvWrapLayout(12, chips);
  // One decimal here, where the row's badge rounds to a whole number: 72.46 reads 72.5 in the chip
  // and 72 in the list.
  wrap->addWidget(new MetricChip(QStringLiteral("Oportunidad"), QString::number(o.score, 'f', 1), chips));
  wrap->addWidget(new MetricChip(QStringLiteral("Confianza"),
                                 QString::number(std::lround(o.confidence)) + QStringLiteral("%"), chips));
  wrap->addWidget(new MetricChip(QStringLiteral("Popularidad"), QString::number(o.popularity), chips));
  wrap->addWidget(new MetricChip(QStringLiteral("Dificultad"), QString::number(o.difficulty, 'f', 1), chips));
  column->addWidget(chips);

  column->addWidget(opportunityText(tokens::headlineSmall, QStringLiteral("Por qué aparece"),
                                    QStringLiteral("opportunityWhyTitle"), content));
  for (const QString& reason : o.reasons) {
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    // Aligned to the top, so the mark stays beside the first line when a reason wraps.
    line->addWidget(new QvGlyph({.icon = QvIcon::checkCircle, .size = 16, .color = tokens::success}, content), 0,
                    Qt::AlignTop);
    line->addWidget(opportunityText(tokens::bodyMedium, reason, QStringLiteral("opportunityReason"), content), 1);
    column->addLayout(line);
  }
  column->addWidget(opportunityText(tokens::headlineSmall, QStringLiteral("Acción sugerida"),
                                    QStringLiteral("opportunityActionTitle"), content));
  column->addWidget(opportunityText(tokens::bodyMedium, opportunityActionText(o.recommendedAction),
                                    QStringLiteral("opportunityAction"), content));
  column->addWidget(opportunityText(tokens::bodyMedium,
                                    QString::number(o.competitorCount) + QStringLiteral(" competidores directos · ") +
                                        QString::number(o.resultCount) + QStringLiteral(" resultados en la última SERP"),
                                    QStringLiteral("opportunityCompetition"), content));
  column->addWidget(opportunityText(tokens::bodyMedium,
                                    QStringLiteral("Tipo: ") + opportunityCategoryLabel(o.category),
                                    QStringLiteral("opportunityCategory"), content));
  column->addWidget(opportunityText(tokens::bodyMedium,
                                    QStringLiteral("Posición: ") + opportunityPositionLabel(o.currentPosition) +
                                        QStringLiteral(" · Hace 7 días: ") + opportunityPositionLabel(o.previousPosition),
                                    QStringLiteral("opportunityPositions"), content));
  // A missing target leaves the line out altogether, since a position of 0 would read as a real
  // one. The hypothetical gain below is treated in the same way.
  if (o.targetPosition) {
    column->addWidget(opportunityText(tokens::bodyMedium,
                                      QStringLiteral("Objetivo orientativo: posición ") +
                                          QString::number(*o.targetPosition),
                                      QStringLiteral("opportunityTarget"), content));
  }
  if (o.potentialVisibility) {
    column->addWidget(opportunityText(tokens::bodyMedium,
                                      QStringLiteral("Ganancia hipotética de visibilidad: ") +
                                          QString::number(*o.potentialVisibility, 'f', 2) +
                                          QStringLiteral(". No equivale a descargas."),
                                      QStringLiteral("opportunityVisibility"), content));
  }
  // Adds a line only for an instant that is known. It captures by reference, which holds because
  // it is called just within this constructor.
  const auto dated = [&](const QString& label, const std::optional<Instant>& when, const QString& name) {
    if (!when) return;
    column->addWidget(opportunityText(tokens::bodySmall,
                                      label + KeywordOpportunitiesPanel::date(*when) + QStringLiteral(" UTC"), name,
                                      content));
  };
  dated(QStringLiteral("Último escaneo: "), o.scannedAt, QStringLiteral("opportunityScanned"));
  dated(QStringLiteral("Popularidad observada: "), o.popularityRegisteredAt, QStringLiteral("opportunityPopularityAt"));
  dated(QStringLiteral("Dificultad observada: "), o.difficultyRegisteredAt, QStringLiteral("opportunityDifficultyAt"));

  if (!o.positionHistory.isEmpty()) {
    // Made without a parent; opportunitySection adopts it further down and from then on the
    // section owns it.
    auto* body = new QWidget();
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(6);
    bodyColumn->addWidget(opportunityText(tokens::headlineSmall, QStringLiteral("Evolución de los últimos 8 días"),
                                          QStringLiteral("opportunityHistoryTitle"), body));
    bodyColumn->addWidget(opportunityText(
        tokens::bodySmall, QStringLiteral("Posición 1 arriba. Los huecos son ausencia confirmada o falta de evidencia."),
        QStringLiteral("opportunityHistoryNote"), body));
    bodyColumn->addWidget(new OpportunityHistoryChart(opportunityHistoryPoints(o.positionHistory), body));
    auto* labels = new QWidget(body);
    labels->setObjectName(QStringLiteral("opportunityHistoryLabels"));
    auto* labelWrap = new QvWrapLayout(8, labels);
    // The labels do not wrap inside themselves; the wrap layout moves a whole label to the next
    // line.
    for (const QString& label : opportunityHistoryLabels(o.positionHistory))
      labelWrap->addWidget(opportunityText(tokens::labelMedium, label, QStringLiteral("opportunityHistoryLabel"), labels, false));
    bodyColumn->addWidget(labels);
    column->addWidget(opportunitySection(QStringLiteral("Ver evolución"), body, content));
  }

  if (!o.competitorExamples.isEmpty()) {
    auto* body = new QWidget();
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    bodyColumn->addWidget(opportunityText(tokens::headlineSmall, QStringLiteral("Evidencia competitiva en esta fecha"),
                                          QStringLiteral("opportunityEvidenceTitle"), body));
    // A copy for the buttons' callbacks, which run after this constructor has returned.
    const QString storefront = m_params.storefront;
    for (const OpportunityCompetitorBo& example : o.competitorExamples) {
      auto* line = new QHBoxLayout();
      auto* texts = new QVBoxLayout();
      texts->setSpacing(2);
      texts->addWidget(opportunityText(tokens::labelLarge,
                                       QStringLiteral("App ") + example.storeAppId.value_or(QStringLiteral("sin ID público")),
                                       QStringLiteral("opportunityEvidenceApp"), body));
      texts->addWidget(opportunityText(tokens::bodySmall, QStringLiteral("Posición ") + QString::number(example.position),
                                       QStringLiteral("opportunityEvidencePosition"), body));
      line->addLayout(texts, 1);
      // A competitor without a store id keeps its line but gets a disabled button. The callback
      // checks the id again before reading it, so it does not depend on the button's state.
      const std::optional<QString> id = example.storeAppId;
      auto* open = new QvIconButton({.icon = QvIcon::openInNew,
                                     .tooltip = QStringLiteral("Abrir competidor en App Store"),
                                     .onPressed =
                                         [self, id, storefront] {
                                           if (self && id) openOpportunityAppStore(self, *id, storefront);
                                         },
                                     .enabled = id.has_value()},
                                    body);
      open->setObjectName(QStringLiteral("opportunityEvidenceOpen"));
      line->addWidget(open);
      bodyColumn->addLayout(line);
    }
    column->addWidget(opportunitySection(QStringLiteral("Evidencia competitiva"), body, content));
  }

  // The drawer is asked for one market context and one day, so the button exists only when both
  // are known; otherwise m_competitors is not set here.
  if (m_params.marketContextUuid && m_params.day) {
    const QString keywordUuid = o.keywordUuid;
    const QString contextUuid = *m_params.marketContextUuid;
    const Instant day = *m_params.day;
    m_competitors = new QvButton({.label = QStringLiteral("Ver todos los competidores"),
                                  .tone = QvButtonTone::secondary,
                                  .size = QvButtonSize::medium,
                                  .variant = QvButtonVariant::text,
                                  .icon = QvIcon::person,
                                  .onPressed =
                                      [self, keywordUuid, contextUuid, day] {
                                        // Opened from the detail and not from the panel, so the
                                        // drawer finds the holders that showOpportunity lends to
                                        // the detail.
                                        if (self) detach(showKeywordCompetitorDrawer(self, keywordUuid, contextUuid, day));
                                      }},
                                 content);
    m_competitors->setObjectName(QStringLiteral("opportunityCompetitors"));
    column->addWidget(m_competitors, 0, Qt::AlignLeft);
  }

  column->addWidget(opportunityText(
      tokens::bodySmall,
      QStringLiteral("El score prioriza oportunidades; no representa una probabilidad ni garantiza alcanzar el top 3."),
      QStringLiteral("opportunityScoreNote"), content));
  // Made without a label or a callback; render sets both before the detail is first shown.
  m_track = new QvButton({.label = QString(),
                          .tone = QvButtonTone::primary,
                          .size = QvButtonSize::large,
                          .variant = QvButtonVariant::text,
                          .icon = QvIcon::add},
                         content);
  m_track->setObjectName(QStringLiteral("opportunityTrack"));
  m_track->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);  // the detail's full width
  column->addWidget(m_track);
  m_retryCheck = new QvButton({.label = QStringLiteral("Reintentar comprobación"),
                               .tone = QvButtonTone::secondary,
                               .size = QvButtonSize::medium,
                               .variant = QvButtonVariant::text,
                               .icon = QvIcon::refresh,
                               .onPressed =
                                   [self] {
                                     if (self) self->retryCheck();
                                   }},
                              content);
  m_retryCheck->setObjectName(QStringLiteral("opportunityRetryCheck"));
  column->addWidget(m_retryCheck, 0, Qt::AlignLeft);
  m_error = createQvTextLabel(tokens::bodySmall, tokens::danger, content);
  m_error->setObjectName(QStringLiteral("opportunityError"));
  m_error->setWordWrap(true);
  column->addWidget(m_error);
  column->addStretch(1);

  // These steps come last because each can end in render, which needs the buttons and the error
  // line. A check may even finish inside startCheck. The final render covers a check that is still
  // running or was settled without a question.
  if (m_cubit) connect(m_cubit, &CubitBase::changed, this, [this] { render(); });
  startCheck();
  render();
}

// Gives null when no section has this title, as for an opportunity without a position history,
// whose section is not built.
QWidget* OpportunityDetail::section(const QString& title) const {
  for (QWidget* section : findChildren<QWidget*>(QStringLiteral("opportunitySection")))
    if (section->property("sectionTitle").toString() == title) return section;
  return nullptr;
}

// m_check has three stages: unset while the question is open, set but empty when the check ended
// without an answer, and set to true or false once it is known. render and retryCheck read these
// stages.
void OpportunityDetail::startCheck() {
  if (!m_params.marketContextUuid || !m_cubit) {
    // Stores an empty answer inside a set outer optional, which means ended without an answer.
    // Resetting m_check instead would leave the button at "Comprobando rastreo…" for good.
    m_check = std::optional<bool>();
    return;
  }
  const QPointer<OpportunityDetail> self(this);
  const QPointer<KeywordsCubit> cubit = m_cubit;
  // Copies, as the check goes on after this method returns and the detail may be deleted before it
  // ends.
  const QString contextUuid = *m_params.marketContextUuid;
  const QString keyword = m_params.opportunity.keyword;
  const QString keywordUuid = m_params.opportunity.keywordUuid;
  detach(checkOpportunityTracking(cubit, contextUuid, keyword, keywordUuid, [self](std::optional<bool> tracked) {
    if (!self) return;
    // Kept as it came: an empty answer still sets the outer optional, so the check counts as
    // ended. A failure text follows only if the cubit's check status says error; an empty answer
    // without that clears the line.
    self->m_check = tracked;
    if (!tracked) self->m_failure = self->ownFailure(self->m_cubit && self->m_cubit->state().opportunityCheckStatus ==
                                                                        KeywordOperationStatus::error);
    self->render();
  }));
}

void OpportunityDetail::render() {
  // One copy of the state serves the whole method, so the label and both buttons rest on the same
  // moment. Without a cubit it is empty and the later conditions fail.
  const std::optional<KeywordsState> state = m_cubit ? std::optional(m_cubit->state()) : std::nullopt;
  const bool batchRunning = state && state->batchStatus == KeywordBatchStatus::loading;
  QString label;
  bool enabled = false;
  // The order matters. The tracking answer comes before the batch status, so a tracked keyword
  // keeps "Ya rastreada" while a batch runs. The batch status belongs to the cubit, so a batch
  // begun elsewhere also shows "Añadiendo…" for an untracked keyword.
  if (!m_check) {
    label = QStringLiteral("Comprobando rastreo…");
  } else if (!*m_check) {
    label = QStringLiteral("No se pudo comprobar el rastreo");
  } else if (**m_check) {
    label = QStringLiteral("Ya rastreada");
  } else if (batchRunning) {
    label = QStringLiteral("Añadiendo…");
  } else {
    label = QStringLiteral("Rastrear keyword");
    // Adding is offered only while the cubit is at the context this detail was opened for. After a
    // switch to another market the button stays but is disabled.
    enabled = m_params.marketContextUuid && state && state->contextUuid == m_params.marketContextUuid;
  }
  const QPointer<OpportunityDetail> self(this);
  // Starts from the current params to keep the tone, size and icon; only the label, the enabled
  // state and the callback change.
  QvButton::Params params = m_track->params();
  params.label = label;
  params.enabled = enabled;
  params.onPressed = [self] {
    if (self) self->track();
  };
  m_track->setParams(std::move(params));
  // Asked again only where it can be answered: in the market shown, with a holder to ask.
  m_retryCheck->setVisible(m_check && !*m_check && m_params.marketContextUuid && state &&
                           state->contextUuid == m_params.marketContextUuid);

  // Shows what this detail's own attempts left in m_failure, not each error the shared cubit
  // happens to hold.
  m_error->setVisible(m_failure.has_value());
  m_error->setText(m_failure.value_or(QString()));
}

std::optional<QString> OpportunityDetail::ownFailure(bool failed) const {
  // The cubit has one error for its operations, so it is read only when the caller has seen its
  // own operation fail. Otherwise another operation's message could appear here.
  if (!failed) return std::nullopt;
  // The two branches differ in type, so the result is a temporary optional; binding it to a const
  // reference keeps it alive to the end of the method.
  const std::optional<AppError>& error = m_cubit ? m_cubit->state().error : std::nullopt;
  return error ? error->message() : QStringLiteral("No se pudo añadir. Inténtalo de nuevo.");
}

void OpportunityDetail::retryCheck() {
  // Only an ended check without an answer is asked again, so one runs at a time.
  if (!m_check || *m_check) return;
  // Both are cleared before the new check starts, because it may end at once and its result would
  // be wiped if the order were turned round. The unset m_check also makes a second press return
  // above.
  m_check.reset();
  m_failure.reset();
  startCheck();
  render();
}

void OpportunityDetail::track() {
  // Checked here as well as in render, since the button has this callback even while it is
  // disabled.
  if (!m_cubit || !m_params.marketContextUuid) return;
  const QPointer<OpportunityDetail> self(this);
  // A new attempt: the line shows what this one ends with.
  m_failure.reset();
  // Takes the former failure off the screen at once, before the new attempt has an outcome.
  render();
  detach(trackOpportunityKeyword(m_cubit, *m_params.marketContextUuid, m_params.opportunity.keyword,
                                 [self](bool tracked) {
                                   if (!self) return;
                                   // Returns straight after closing, as the detail may be gone by
                                   // then.
                                   if (tracked) return self->close();
                                   // Not tracked does not by itself mean failed: a text appears
                                   // only if the batch ended in error.
                                   self->m_failure = self->ownFailure(
                                       self->m_cubit && self->m_cubit->state().batchStatus == KeywordBatchStatus::error);
                                   self->render();
                                 }));
}

void OpportunityDetail::close() {
  // A copy: closing deletes this detail.
  if (const auto onClose = m_params.onClose) onClose();
}

// ---- opener

Task<void> showOpportunity(QWidget* context, KeywordOpportunityBo opportunity, std::optional<QString> marketContextUuid,
                           QString storefront, std::optional<QString> storeAppId, std::optional<Instant> day) {
  // The task ends at once when there is nothing to open from. The arguments are values, so they
  // outlast the panel's params while the surface is open.
  if (!context) co_return;
  // Handed to the constructor as well as lent below: the detail starts its check while it is being
  // built, before the scope exists.
  KeywordsCubit* cubit = lookup<KeywordsCubit>(context);
  // The close callback has to exist before the presenter it closes. Both sides share this slot,
  // which is empty until present() returns and fills it.
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  auto* detail = new OpportunityDetail({.opportunity = std::move(opportunity),
                                        .marketContextUuid = std::move(marketContextUuid),
                                        .storefront = std::move(storefront),
                                        .storeAppId = std::move(storeAppId),
                                        .day = day,
                                        .onClose =
                                            [presenter] {
                                              // While the slot is empty, or once the presenter is
                                              // gone, closing does nothing.
                                              if (QvModalPresenter* shown = *presenter) shown->closeModal();
                                            }},
                                       cubit);
  // The detail reaches the workspace's holders from the overlay layer through this scope.
  if (cubit) provideBorrowed<KeywordsCubit>(detail, cubit);
  // A holder missing above the context is not lent, and code in the detail that looks it up has to
  // cope with its absence.
  if (DesktopShellCubit* shell = lookup<DesktopShellCubit>(context)) provideBorrowed<DesktopShellCubit>(detail, shell);
  // The competitor drawer opened over the detail reads and drives these.
  if (MarketInsightsCubit* insights = lookup<MarketInsightsCubit>(context))
    provideBorrowed<MarketInsightsCubit>(detail, insights);
  if (ArtworkLoader* loader = lookup<ArtworkLoader>(context)) provideBorrowed<ArtworkLoader>(detail, loader);
  *presenter = QvRightEdgeSurface::present(context, detail, OpportunityDetail::kWidth,
                                          QStringLiteral("opportunityDetailSurface"), QStringLiteral("Cerrar oportunidad"));
  const QPointer<QvModalPresenter> shown = *presenter;
  // Without a presenter there is no closing to wait for.
  if (!shown) co_return;
  // The keyboard moves into the detail, as into every overlay: Escape then reaches the sheet and
  // closes it, and the focus returns to the row when it goes.
  if (auto* close = detail->findChild<QWidget*>(QStringLiteral("opportunityClose"))) close->setFocus(Qt::OtherFocusReason);
  // The task ends when the surface has closed, so a caller that awaits it can go on after the
  // detail. Nothing after the wait touches the context, which may have been deleted meanwhile.
  Task<void> closing = shown->waitClosed();
  co_await std::move(closing);
}

}  // namespace qv
