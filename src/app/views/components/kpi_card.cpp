// Layout and wording of the KPI card.
#include "views/components/kpi_card.h"

#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_glyph_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/sparkline.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QToolTip>

#include <cmath>

namespace qv {

namespace {

// Builds the spinner, error and figure pages once and keeps them in a stack. The constructor and
// setParams() both end in apply(), which brings the matching page to the front and refreshes the
// figure's widgets whichever page is showing. Help, delta and sparkline are optional in the model
// and are hidden when it has none. Pressing the help button calls back into the card, which reads
// the model held at that moment.
constexpr int kKpiCardPadding = 16;
constexpr int kKpiCardSpinner = 22;
constexpr int kKpiCardSparklineHeight = 28;
constexpr tokens::TextStyle kKpiCardValueStyle{26, 700, 32, tokens::text};
constexpr tokens::TextStyle kKpiCardDeltaStyle{12, 700, 18, tokens::text};

}  // namespace

// Loading wins over an error, so a card that loads again after a failure shows the spinner even if
// the error is still set.
KpiCard::View KpiCard::viewFor(const Params& params) {
  if (params.loading) return View::loading;
  if (params.error) return View::error;
  return View::figure;
}

QString KpiCard::deltaText(double delta) {
  // The arrow carries the sign, so the number is written without it: -3.27 becomes "▼ 3.3%". Zero
  // counts as a rise and gives "▲ 0.0%".
  return (delta >= 0 ? QStringLiteral("▲ ") : QStringLiteral("▼ ")) + QString::number(std::abs(delta), 'f', 1) +
         QStringLiteral("%");
}

// Uses the same test as the arrow in deltaText(), zero included; the two have to change together.
QColor KpiCard::deltaColor(double delta) { return delta >= 0 ? tokens::success : tokens::danger; }

KpiCard::KpiCard(Params params, QWidget* parent) : QFrame(parent), m_params(std::move(params)) {
  setProperty("qvCard", true);
  setMinimumHeight(0);
  m_stack = new QStackedLayout(this);
  m_stack->setContentsMargins(0, 0, 0, 0);

  m_spinnerPage = new QWidget(this);
  auto* spinnerLayout = new QVBoxLayout(m_spinnerPage);
  m_spinner = new QvActivityIndicator(kKpiCardSpinner, 0, m_spinnerPage);
  m_spinner->setObjectName(QStringLiteral("kpiCardSpinner"));
  spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
  m_stack->addWidget(m_spinnerPage);

  m_errorText = createQvTextLabel(tokens::bodySmall, QStringLiteral("No se pudo cargar"), this);
  m_errorText->setObjectName(QStringLiteral("kpiCardError"));
  m_errorText->setAlignment(Qt::AlignCenter);
  m_stack->addWidget(m_errorText);

  m_figure = new QWidget(this);
  auto* column = new QVBoxLayout(m_figure);
  column->setContentsMargins(kKpiCardPadding, kKpiCardPadding - 4, kKpiCardPadding, kKpiCardPadding - 4);
  column->setSpacing(2);

  auto* header = new QHBoxLayout();
  header->setSpacing(4);
  m_label = createQvTextLabel(tokens::labelLarge, m_figure);
  m_label->setObjectName(QStringLiteral("kpiCardLabel"));
  header->addWidget(m_label);
  // The tooltip is a placeholder that apply() replaces. The callback may capture the card because
  // the button is its descendant and is destroyed with it.
  m_help = new QvGlyphButton({.icon = QvIcon::info,
                              .tooltip = {},
                              .onPressed = [this] { showHelp(); },
                              .glyphSize = 14,
                              .haloRadius = 11},
                             m_figure);
  m_help->setObjectName(QStringLiteral("kpiCardHelp"));
  header->addWidget(m_help);
  header->addStretch(1);
  column->addLayout(header);

  m_value = createQvTextLabel(kKpiCardValueStyle, m_figure);
  m_value->setObjectName(QStringLiteral("kpiCardValue"));
  column->addWidget(m_value);

  auto* trend = new QHBoxLayout();
  trend->setSpacing(10);
  m_delta = createQvTextLabel(kKpiCardDeltaStyle, m_figure);
  m_delta->setObjectName(QStringLiteral("kpiCardDelta"));
  trend->addWidget(m_delta);
  // Starts without values; apply() fills it from the model.
  m_sparkline = new Sparkline(
      {.values = {}, .variant = SparklineVariant::line, .lowerIsBetter = false, .showDots = false}, m_figure);
  m_sparkline->setObjectName(QStringLiteral("kpiCardSparkline"));
  m_sparkline->setFixedHeight(kKpiCardSparklineHeight);
  m_sparkline->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  trend->addWidget(m_sparkline, 1);
  // Keeps the row's height when it holds neither.
  trend->addStrut(kKpiCardSparklineHeight);
  column->addLayout(trend);
  column->addStretch(1);
  m_stack->addWidget(m_figure);

  // Needs all the widgets above, so it has to stay at the end of the constructor.
  apply();
}

void KpiCard::setParams(Params params) {
  // Equal parameters end here, so repeated updates with the same data don't touch the widgets.
  if (params == m_params) return;
  m_params = std::move(params);
  apply();
}

void KpiCard::apply() {
  switch (view()) {
    case View::loading: m_stack->setCurrentWidget(m_spinnerPage); break;
    case View::error: m_stack->setCurrentWidget(m_errorText); break;
    case View::figure: m_stack->setCurrentWidget(m_figure); break;
  }
  const QvKpiModel& model = m_params.model;
  m_label->setText(model.label);
  m_value->setText(model.value);
  m_help->setVisible(model.help.has_value());
  // The whole set of parameters is given again, handler included, so a change to the icon, sizes
  // or callback in the constructor has to be repeated here.
  m_help->setParams({.icon = QvIcon::info,
                     .tooltip = model.help.value_or(QString()),
                     .onPressed = [this] { showHelp(); },
                     .glyphSize = 14,
                     .haloRadius = 11});
  m_delta->setVisible(model.delta.has_value());
  // Without a delta the label keeps its former text and colour, which is harmless because it was
  // hidden just above.
  if (model.delta) {
    m_delta->setText(deltaText(*model.delta));
    // Works on a copy and changes only the role QLabel draws its text with, leaving the other
    // colours as they were.
    QPalette palette = m_delta->palette();
    palette.setColor(QPalette::WindowText, deltaColor(*model.delta));
    m_delta->setPalette(palette);
  }
  m_sparkline->setVisible(!model.sparkline.isEmpty());
  m_sparkline->setParams(
      {.values = model.sparkline, .variant = SparklineVariant::line, .lowerIsBetter = false, .showDots = false});
  // The value is announced only while the figure is showing; during loading or after an error the
  // name is the label alone, so a number that isn't on screen is not read out.
  setAccessibleName(view() == View::figure ? model.label + QStringLiteral(": ") + model.value : model.label);
}

void KpiCard::showHelp() {
  // The model's help is optional, and this check has to precede the dereference below.
  if (!m_params.model.help) return;
  // QToolTip takes global coordinates, so the middle of the button's lower edge is mapped to the
  // screen first.
  QToolTip::showText(m_help->mapToGlobal(QPoint(m_help->width() / 2, m_help->height())),
                     qvPlainToolTip(*m_params.model.help), m_help);
}

}  // namespace qv
