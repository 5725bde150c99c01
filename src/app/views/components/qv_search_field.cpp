// The search box: its frame, glyph, hints and right-hand control, the debounce of edits, and a
// line edit with the system's caret.
#include "views/components/qv_search_field.h"

#include "views/components/qv_accessibility_settings.h"
#include "views/components/qv_frame_ticker.h"
#include "views/components/qv_glyph_button.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_motion.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_shortcut_hint.h"
#include "views/components/qv_spinner.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

const QString kFocusedHint = QStringLiteral("Escribe para buscar…");
const QString kClearTooltip = QStringLiteral("Limpiar");

constexpr qreal kSearchFieldRadius = tokens::radiusMedium;
constexpr qreal kFocusedBorder = 2;
constexpr int kSearchFieldLeadingWidth = 38;
constexpr int kSearchFieldSearchGlyph = 18;
constexpr int kTrailingMinWidth = 34;
constexpr int kSpinnerSpace = 9;
constexpr qreal kSearchFieldSpinnerStroke = 2;
constexpr int kClearGlyph = 16;
constexpr int kClearHalo = 14;
constexpr int kShortcutRight = 7;
constexpr qreal kCaretWidth = 2;

QFont textFont() { return QvTheme::font(tokens::bodySmall); }

// Qt draws the caret in the text colour; this box draws its own, so Qt's is made zero wide.
class NoCaretStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

// A frameless, transparent line edit with a 2 px caret in the primary colour that blinks at the
// platform's rate (steady when animations are disabled).
class QvSearchField::Edit final : public QLineEdit {
 public:
  explicit Edit(QWidget* parent) : QLineEdit(parent) {
    auto* style = new NoCaretStyle();
    style->setParent(this);
    setStyle(style);
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0px; margin: 0px;"
                                 " color: %1; }")
                      .arg(qvCss(tokens::text)));
    setFont(textFont());
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, tokens::bodySmall.color);
    p.setColor(QPalette::Text, tokens::text);
    setPalette(p);
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlink(); });
    connect(this, &QLineEdit::textChanged, this, [this] { restartBlink(); });
  }

  // The caret goes to the end, as after the user placed it there.
  void placeCaretAtEnd() {
    deselect();
    end(false);
    m_caretPlaced = true;
  }

  bool showsCaret() const { return hasFocus() && m_caretOn && !hasSelectedText(); }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    // Until someone places the caret, focus puts it at the end; a click places it itself.
    if (!m_caretPlaced && event->reason() != Qt::MouseFocusReason) placeCaretAtEnd();
    m_caretPlaced = true;
    restartBlink();
  }

  void focusOutEvent(QFocusEvent* event) override {
    m_blink.cancel();
    QLineEdit::focusOutEvent(event);
  }

  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    if (!showsCaret()) return;
    // Qt's caret box starts five pixels left of the caret position; the caret runs right of it.
    const QRect box = cursorRect();
    QPainter painter(this);
    painter.fillRect(QRectF(box.left() + 5, box.top(), kCaretWidth, box.height()), tokens::primary);
  }

 private:
  void restartBlink() {
    m_caretOn = true;
    m_blink.cancel();
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0 && !QvAccessibilitySettings::instance().disableAnimations()) {
      m_blink = QvMotion::scheduler().repeating(std::chrono::milliseconds(flash / 2), [this] {
        m_caretOn = !m_caretOn;
        update();
      });
    }
    update();
  }

  bool m_caretPlaced = false;
  bool m_caretOn = true;
  TimerHandle m_blink;
};

// The close glyph at the right end while there is text; it clears the box.
QvSearchField::QvSearchField(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_edit = new Edit(this);
  m_edit->setText(m_params.value);
  m_edit->installEventFilter(this);
  setFocusProxy(m_edit);
  setFocusPolicy(Qt::StrongFocus);
  // Clicks leave focus in the box; Tab reaches the button.
  m_clear = new QvGlyphButton(
      {.icon = QvIcon::close, .tooltip = kClearTooltip, .onPressed = [this] { clear(); }, .glyphSize = kClearGlyph,
       .haloRadius = kClearHalo},
      this);
  m_spinnerFrames = new QvFrameTicker(this);
  connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { changed(text); });
  connect(m_edit, &QLineEdit::textChanged, this, [this] { sync(); });
  sync();
}

void QvSearchField::setParams(Params params) {
  const bool newValue = params.value != m_params.value;
  const bool drawsSame = params.hint == m_params.hint && params.shortcutLabel == m_params.shortcutLabel &&
                         params.loading == m_params.loading && params.variant == m_params.variant;
  m_params = std::move(params);
  if (newValue && m_params.value != m_edit->text()) {
    m_pending.cancel();
    // The edit's own change signal redraws the rest.
    m_edit->setText(m_params.value);
    m_edit->placeCaretAtEnd();
  }
  if (!drawsSame) sync();
}

QLineEdit* QvSearchField::lineEdit() const { return m_edit; }

QString QvSearchField::text() const { return m_edit->text(); }

QString QvSearchField::shownHint() const { return m_edit->hasFocus() ? kFocusedHint : m_params.hint; }

QvSearchField::Trailing QvSearchField::trailing() const {
  if (m_params.loading) return Trailing::spinner;
  if (!m_edit->text().isEmpty()) return Trailing::clearButton;
  if (!m_edit->hasFocus() && !m_params.shortcutLabel.isEmpty()) return Trailing::shortcutHint;
  return Trailing::nothing;
}

QWidget* QvSearchField::clearButton() const { return trailing() == Trailing::clearButton ? m_clear : nullptr; }

int QvSearchField::trailingWidth() const {
  switch (trailing()) {
    case Trailing::spinner:
    case Trailing::clearButton:
      return kTrailingMinWidth;
    case Trailing::shortcutHint:
      return std::max(kTrailingMinWidth, qvShortcutHintSize(m_params.shortcutLabel).width() + kShortcutRight);
    case Trailing::nothing:
      return 0;
  }
  return 0;
}

QRect QvSearchField::trailingBox() const {
  const int w = trailingWidth();
  return QRect(width() - w, 0, w, height());
}

QRect QvSearchField::shortcutHintRect() const {
  if (trailing() != Trailing::shortcutHint) return {};
  const QSize size = qvShortcutHintSize(m_params.shortcutLabel);
  return QRect(QPoint(width() - kShortcutRight - size.width(), (height() - size.height()) / 2), size);
}

void QvSearchField::sync() {
  m_edit->setPlaceholderText(shownHint());
  m_edit->setAccessibleName(m_params.hint);
  const QRect box = trailingBox();
  m_edit->setGeometry(kSearchFieldLeadingWidth, 0, std::max(0, box.left() - kSearchFieldLeadingWidth), height());
  const bool clearShown = trailing() == Trailing::clearButton;
  if (clearShown) m_clear->setGeometry(box);
  // Hiding a focused button would push focus elsewhere; the edit is where it belongs.
  if (!clearShown && m_clear->hasFocus()) m_edit->setFocus(Qt::OtherFocusReason);
  m_clear->setVisible(clearShown);
  m_spinnerFrames->setWanted(m_params.loading);
  update();
}

void QvSearchField::changed(const QString& text) {
  update();
  m_pending.cancel();
  m_pending = QvMotion::scheduler().singleShot(m_params.debounce, [this, text] {
    // Over before the callback, which may delete this field.
    TimerHandle fired = std::move(m_pending);
    const auto onChanged = m_params.onChanged;
    if (onChanged) onChanged(text);
  });
}

void QvSearchField::clear() {
  m_edit->clear();
  m_pending.cancel();
  // A copy, because the callback may replace the parameters or delete this field.
  const auto onChanged = m_params.onChanged;
  const QPointer<QvSearchField> self(this);
  if (onChanged) onChanged(QString());
  if (self) update();
}

void QvSearchField::focusChanged() {
  // The hint and the right-hand control depend on focus.
  sync();
}

bool QvSearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    focusChanged();
  }
  return QWidget::eventFilter(watched, event);
}

QSize QvSearchField::sizeHint() const { return QSize(260, kHeight); }

QSize QvSearchField::minimumSizeHint() const { return QSize(kSearchFieldLeadingWidth + kTrailingMinWidth, kHeight); }

void QvSearchField::resizeEvent(QResizeEvent* event) {
  sync();
  QWidget::resizeEvent(event);
}

void QvSearchField::mousePressEvent(QMouseEvent* event) {
  // Anywhere on the box outside the text, the shortcut hint included, focuses the text.
  if (event->button() == Qt::LeftButton) {
    m_edit->setFocus(Qt::OtherFocusReason);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void QvSearchField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool focused = m_edit->hasFocus();
  const qreal border = focused ? kFocusedBorder : 1;
  paintQvRoundedBox(painter, QRectF(rect()), kSearchFieldRadius, tokens::white, focused ? tokens::focus : tokens::border, border);

  const QRectF glyph((kSearchFieldLeadingWidth - kSearchFieldSearchGlyph) / 2.0, (height() - kSearchFieldSearchGlyph) / 2.0, kSearchFieldSearchGlyph, kSearchFieldSearchGlyph);
  paintQvIcon(painter, QvIcon::search, glyph, tokens::secondaryText);

  switch (trailing()) {
    case Trailing::spinner:
      paintQvSpinner(painter, QRectF(trailingBox()).adjusted(kSpinnerSpace, kSpinnerSpace, -kSpinnerSpace, -kSpinnerSpace),
                     kSearchFieldSpinnerStroke, tokens::primary);
      break;
    case Trailing::shortcutHint: {
      paintQvShortcutHint(painter, QRectF(shortcutHintRect()), m_params.shortcutLabel);
      break;
    }
    case Trailing::clearButton:
    case Trailing::nothing:
      break;
  }
}

}  // namespace qv
