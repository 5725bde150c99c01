// The status bar's row, its texts and its two refresh controls.
#include "views/shell/desktop_status_bar.h"

#include "views/components/connection_status.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_local_date_time.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace qv {

namespace {

constexpr int kDesktopStatusBarPaddingX = 20;
constexpr int kDesktopStatusBarGap = 16;

const QString kNoData = QStringLiteral("Sin datos sincronizados");
const QString kStalePrefix = QStringLiteral("Datos pendientes de actualizar · última copia ");
const QString kFreshPrefix = QStringLiteral("Datos actualizados ");
const QString kNextUpdate = QStringLiteral("Próxima actualización sin programar");
const QString kRefreshTooltip = QStringLiteral("Actualizar datos");
const QString kRefreshLabel = QStringLiteral("Actualizar");

// The switch has no default, so a compiler with switch warnings on can point out an enumerator
// added later. The return after it covers a value outside the listed ones, which shows as
// connected.
QvConnectionState chipState(DesktopConnectionBo connection) {
  switch (connection) {
    case DesktopConnectionBo::connected:
      return QvConnectionState::connected;
    case DesktopConnectionBo::offline:
      return QvConnectionState::offline;
    case DesktopConnectionBo::syncing:
      return QvConnectionState::syncing;
  }
  return QvConnectionState::connected;
}

}  // namespace

// One line of small secondary text, cut with an ellipsis when short of room and repeated whole
// as its tooltip and to screen readers.
class DesktopStatusBar::ElidedText final : public QWidget {
 public:
  explicit ElidedText(QWidget* parent) : QWidget(parent) {
    // Preferred lets the row squeeze the text below its hint, down to minimumSizeHint; Fixed keeps
    // the height at one line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  // The same text again costs no relayout and no repaint. A new one needs updateGeometry as well
  // as update, because sizeHint is measured from m_text and the row has to ask for it again.
  void setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    update();
  }
  const QString& text() const { return m_text; }

  // The width is rounded up: a text measuring 120.3 asks for 121, since 120 would be too narrow
  // and paintEvent would cut its end. It is measured with font(), so the font has to be set before
  // anyone relies on the hint.
  QSize sizeHint() const override {
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))), tokens::bodySmall.lineHeight};
  }
  // A minimum width of 0 lets the row shrink the text as far as it must; paintEvent then shortens
  // what is drawn.
  QSize minimumSizeHint() const override { return {0, tokens::bodySmall.lineHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(tokens::bodySmall.color);
    // The ellipsis is worked out at each paint from the whole m_text, so widening the bar brings
    // the cut words back.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, width()));
  }

 private:
  QString m_text;
};

// The children start with little more than their looks; apply then gives them their callbacks and
// loading state, and applyWidth picks the controls to show. Both use the child pointers unchecked,
// so they come after the last child is created.
DesktopStatusBar::DesktopStatusBar(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kDesktopStatusBarPaddingX, 0, kDesktopStatusBarPaddingX, 0);
  row->setSpacing(kDesktopStatusBarGap);

  m_chip = new ConnectionStatus({.state = chipState(m_params.connection)}, this);
  m_sync = new ElidedText(this);
  m_sync->setFont(QvTheme::font(tokens::bodySmall));
  m_nextUpdate = new ElidedText(this);
  m_nextUpdate->setFont(QvTheme::font(tokens::bodySmall));
  m_nextUpdate->setText(kNextUpdate);
  // An explicit minimum overrides the 0 of minimumSizeHint, so this note keeps its full width and
  // the synchronisation text gives way instead. The font and the text must be set first, as the
  // hint is measured from them.
  m_nextUpdate->setMinimumWidth(m_nextUpdate->sizeHint().width());
  m_refreshIcon = new QvIconButton({.icon = QvIcon::refresh, .tooltip = kRefreshTooltip}, this);
  m_refreshText = new QvButton({.label = kRefreshLabel,
                                .tone = QvButtonTone::ghost,
                                .size = QvButtonSize::small,
                                .variant = QvButtonVariant::text,
                                .icon = QvIcon::refresh},
                               this);

  row->addWidget(m_chip, 0, Qt::AlignVCenter);
  // The only item with a stretch: it takes the spare width and so pushes the note and the refresh
  // control to the right end.
  row->addWidget(m_sync, 1, Qt::AlignVCenter);
  row->addWidget(m_nextUpdate, 0, Qt::AlignVCenter);
  row->addWidget(m_refreshIcon, 0, Qt::AlignVCenter);
  row->addWidget(m_refreshText, 0, Qt::AlignVCenter);
  apply();
  applyWidth();
}

// Replaces the whole set, callbacks included. The choice of controls depends on the width alone,
// so applyWidth is not needed here.
void DesktopStatusBar::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

// Without a last synchronisation the stale flag is not looked at. With one, the flag picks the
// prefix and the formatted time follows it.
QString DesktopStatusBar::synchronisationText() const {
  if (!m_params.lastSynchronisation) return kNoData;
  const QString time = formatQvLocalDateTime(this, *m_params.lastSynchronisation);
  return (m_params.stale ? kStalePrefix : kFreshPrefix) + time;
}

void DesktopStatusBar::apply() {
  // The callbacks below hold this guarded pointer, so one that runs after the bar is gone does
  // nothing.
  const QPointer<DesktopStatusBar> self(this);
  m_chip->setParams({.state = chipState(m_params.connection), .onTap = [self] {
                       if (!self) return;
                       // The callback is looked up at the click and copied before the call: it may
                       // lead to setParams, which replaces m_params and would destroy the function
                       // while it runs.
                       if (const auto onConnection = self->m_params.onConnection) onConnection();
                     }});
  // The time is written in the language of the localisation scope, which a bar not yet shown in
  // its window may not have; showing it writes the text.
  if (isVisible()) m_sync->setText(synchronisationText());

  const bool syncing = m_params.connection == DesktopConnectionBo::syncing;
  const auto refresh = [self] {
    if (!self) return;
    if (const auto onRefresh = self->m_params.onRefresh) onRefresh();
  };
  // Both refresh controls get the same state, also the hidden one, so a resize across the limit
  // during a synchronisation shows the other already loading and disabled.
  m_refreshIcon->setParams({.icon = QvIcon::refresh,
                            .tooltip = kRefreshTooltip,
                            .onPressed = refresh,
                            .tone = QvButtonTone::ghost,
                            .size = QvButtonSize::medium,
                            .loading = syncing,
                            .enabled = !syncing});
  m_refreshText->setParams({.label = kRefreshLabel,
                            .tone = QvButtonTone::ghost,
                            .size = QvButtonSize::small,
                            .variant = QvButtonVariant::text,
                            .icon = QvIcon::refresh,
                            .loading = syncing,
                            .enabled = !syncing,
                            .onPressed = refresh});
}

// At 899 wide the icon button stands alone; at 900 the text button and the note replace it. Before
// its first layout the bar has Qt's small default width, so it starts narrow and resizeEvent
// corrects that.
void DesktopStatusBar::applyWidth() {
  const bool narrow = isNarrow();
  m_nextUpdate->setVisible(!narrow);
  m_refreshIcon->setVisible(narrow);
  m_refreshText->setVisible(!narrow);
}

QWidget* DesktopStatusBar::synchronisationLabel() const { return m_sync; }

QWidget* DesktopStatusBar::nextUpdateLabel() const { return m_nextUpdate; }

// The answer changes when the width crosses kNarrowBelow, so a pointer kept over a resize may be
// the hidden control.
QvButton* DesktopStatusBar::refreshControl() const { return isNarrow() ? m_refreshIcon : m_refreshText; }

// The width comes from the row; the height is kHeight, which the Fixed vertical policy turns into
// the actual height in a layout.
QSize DesktopStatusBar::sizeHint() const { return {QWidget::sizeHint().width(), kHeight}; }

QSize DesktopStatusBar::minimumSizeHint() const { return {QWidget::minimumSizeHint().width(), kHeight}; }

// Writes the text that apply leaves out while the bar is hidden, so parameters set in the meantime
// show up here too.
void DesktopStatusBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_sync->setText(synchronisationText());
}

void DesktopStatusBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidth();
}

void DesktopStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), tokens::white);
  // The line on the top edge is drawn after the white fill, which would otherwise cover it.
  painter.fillRect(QRect(0, 0, width(), 1), tokens::border);
}

}  // namespace qv
