// Tinted box, tone glyph and plain selectable text.
#include "views/auth/status_message.h"

#include "views/components/qv_icon.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qv {

namespace {

// Shows a message as wrapped, selectable text on a tinted rounded box with a glyph at the left.
// One flag picks the tone, from which the text, glyph, fill and border colours all derive. The
// label draws the text, while paintEvent draws the rest in the margin the layout leaves free.
constexpr int kStatusMessageGlyph = 18;
constexpr int kStatusMessagePadding = 12;
constexpr int kStatusMessageGap = 10;

QColor toneOf(bool success) { return success ? tokens::success : tokens::danger; }

}  // namespace

StatusMessage::StatusMessage(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_text(createQvTextLabel(tokens::bodySmall, this)) {
  m_text->setWordWrap(true);
  m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* row = new QHBoxLayout(this);
  // The left margin is 12 + 18 + 10 = 40, matching the glyph rectangle in paintEvent; change the
  // two together.
  row->setContentsMargins(kStatusMessagePadding + kStatusMessageGlyph + kStatusMessageGap, kStatusMessagePadding, kStatusMessagePadding, kStatusMessagePadding);
  row->addWidget(m_text, 1);
  apply();
}

void StatusMessage::setParams(Params params) {
  if (params == m_params) return;
  m_params = std::move(params);
  apply();
}

void StatusMessage::apply() {
  // Server text: always plain, never rich text (createQvTextLabel sets the format).
  m_text->setText(m_params.text);
  QPalette palette = m_text->palette();
  // WindowText is the palette role a QLabel draws its text with.
  palette.setColor(QPalette::WindowText, toneOf(m_params.success));
  m_text->setPalette(palette);
  update();
}

void StatusMessage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tone = toneOf(m_params.success);
  QColor tint = tone;
  tint.setAlphaF(0.1);
  QColor edge = tone;
  edge.setAlphaF(0.3);
  painter.setPen(QPen(edge, 1));
  painter.setBrush(tint);
  // The half-pixel inset keeps the 1-pixel border wholly inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tokens::radiusMedium, tokens::radiusMedium);
  // Pinned to the top padding rather than centred, so it stays beside the first line when the text
  // wraps.
  const QRectF glyph(kStatusMessagePadding, kStatusMessagePadding, kStatusMessageGlyph, kStatusMessageGlyph);
  paintQvIcon(painter, m_params.success ? QvIcon::checkCircle : QvIcon::error, glyph, tone);
}

}  // namespace qv
