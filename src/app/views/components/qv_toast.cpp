// Layout, tone colours and commands of the toast card.
#include "views/components/qv_toast.h"

#include "views/components/qv_action_button.h"
#include "views/components/qv_button.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_glyph_button.h"
#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_text_label.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv {

namespace {

// Builds a notification card once and then only updates it. The constructor creates every part,
// including the action button and the progress bar that may stay hidden, and apply brings them in
// line with m_params; setParams stores new parameters and calls apply again if something visible
// changed. Closing and the action are only reported through callbacks, so the card never removes
// itself. The accessible interface reads the message from the same parameters, which must
// therefore be replaced before a name change is announced.
constexpr int kToastPaddingX = 14;
constexpr int kToastPaddingY = 11;
constexpr int kToastGlyphSize = 19;
constexpr int kToastGlyphGap = 9;
constexpr int kCloseGlyph = 16;
constexpr int kProgressGap = 8;
constexpr qreal kBorderOpacity = 0.35;

// The border is the tone's own colour at 35 percent opacity, so it follows any change in
// toneColor.
QColor borderColor(QvToastTone tone) {
  QColor color = QvToast::toneColor(tone);
  color.setAlphaF(kBorderOpacity);
  return color;
}

QvOverlayCard::Style toastStyle(QvToastTone tone) {
  return {.border = borderColor(tone),
          .radius = tokens::radiusMedium,
          .insets = QMargins(kToastPaddingX, kToastPaddingY, kToastPaddingX, kToastPaddingY),
          .shadow = tokens::shadowMedium};
}

// Screen readers meet a toast as a notification named by its message: they speak it when it
// appears, and again when a toast shown under the same id takes a new message. This is what makes
// the overlay host's column of toasts a live region.
class QvToastAccessible final : public QAccessibleWidget {
 public:
  explicit QvToastAccessible(QWidget* toast) : QAccessibleWidget(toast, QAccessible::Notification) {}

  QString text(QAccessible::Text t) const override {
    // Read from the toast on each query, so no copy of the message can go stale.
    if (t == QAccessible::Name) return static_cast<QvToast*>(widget())->params().message;
    return QAccessibleWidget::text(t);
  }
};

}  // namespace

// The base class is initialised first and reads the tone before the parameters are moved into
// m_params; the constructor body must use m_params only.
QvToast::QvToast(Params params, QWidget* parent)
    : QvOverlayCard(toastStyle(params.tone), kMaxWidth, parent), m_params(std::move(params)) {
  installQvAccessibleFactory<QvToast, QvToastAccessible>();
  setMaximumWidth(kMaxWidth);
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_glyph = new QvGlyph({.icon = toneIcon(m_params.tone), .size = kToastGlyphSize, .color = toneColor(m_params.tone)},
                        content);
  m_message = createQvTextLabel(tokens::bodySmall, content);
  m_message->setWordWrap(true);
  // Only the horizontal policy: the label's own keeps height-for-width, which wrapping needs.
  QSizePolicy policy = m_message->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Expanding);
  m_message->setSizePolicy(policy);
  // Needs m_params to be filled already, as actionParams reads the action and its callback from
  // there.
  m_action = new QvButton(actionParams(), content);
  m_close = new QvGlyphButton({.icon = QvIcon::close,
                               .tooltip = QStringLiteral("Cerrar"),
                               .onPressed =
                                   [this] {
                                     // A copy, because closing may delete the toast.
                                     const auto onClose = m_params.onClose;
                                     if (onClose) onClose();
                                   },
                               .glyphSize = kCloseGlyph},
                              content);
  row->addWidget(m_glyph, 0, Qt::AlignVCenter);
  // The row's own spacing is 0, so this gap stands only between the glyph and the message.
  row->addSpacing(kToastGlyphGap);
  // The stretch of 1 gives the message all spare width and keeps the buttons at the right end.
  row->addWidget(m_message, 1, Qt::AlignVCenter);
  row->addWidget(m_action, 0, Qt::AlignVCenter);
  row->addWidget(m_close, 0, Qt::AlignVCenter);
  column->addLayout(row);

  // The gap above the bar is a margin inside this wrapper, so hiding the wrapper removes both and
  // a toast without progress has no empty strip.
  m_progressRow = new QWidget(content);
  auto* progressLayout = new QVBoxLayout(m_progressRow);
  progressLayout->setContentsMargins(0, kProgressGap, 0, 0);
  m_progress = new QvProgressBar({}, m_progressRow);
  progressLayout->addWidget(m_progress);
  column->addWidget(m_progressRow);

  setContent(content);
  apply();
}

void QvToast::setParams(Params params) {
  // Compared before the move below overwrites the old message.
  const bool newMessage = params.message != m_params.message;
  // Callbacks have no equality and are left out. The close button looks up onClose when pressed,
  // so storing the parameters is enough for it, while the action button holds its own copy and is
  // updated separately.
  const bool same = !newMessage && params.tone == m_params.tone && params.action == m_params.action &&
                    params.progress == m_params.progress;
  m_params = std::move(params);
  // The button takes the new command even when nothing drawn changed.
  m_action->setParams(actionParams());
  if (same) return;
  apply();
  // Sent last, when m_params already returns the new name. Progress going from 0.4 to 0.5 redraws
  // the toast but announces nothing.
  if (newMessage) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

QvButton::Params QvToast::actionParams() const {
  // Without a callback the button shows its inactive look.
  return qvActionButtonParams(m_params.action, QvButtonTone::ghost, QvButtonSize::small, m_params.onAction);
}

// Sets every part from m_params without looking at earlier values, so it serves both the first
// display and later updates.
void QvToast::apply() {
  setCardStyle(toastStyle(m_params.tone));
  m_glyph->setParams({.icon = toneIcon(m_params.tone),
                      .size = kToastGlyphSize,
                      .color = toneColor(m_params.tone),
                      .tooltip = m_params.message});
  m_message->setText(m_params.message);

  // The button is hidden rather than deleted, so a later update can bring an action back.
  m_action->setVisible(m_params.action.has_value());
  m_action->setParams(actionParams());

  m_progressRow->setVisible(m_params.progress.has_value());
  // Without progress the bar gets 0, which is not seen because its row is hidden.
  m_progress->setParams({.value = m_params.progress.value_or(0), .state = QvProgressState::active});
  update();
}

// The button object exists either way; null tells the caller that it is not on show.
QvButton* QvToast::actionButton() const { return m_params.action ? m_action : nullptr; }

QvProgressBar* QvToast::progressBar() const { return m_params.progress ? m_progress : nullptr; }

QColor QvToast::toneColor(QvToastTone tone) {
  switch (tone) {
    case QvToastTone::success:
      return tokens::success;
    case QvToastTone::info:
      return tokens::info;
    case QvToastTone::warning:
      return tokens::warning;
    case QvToastTone::danger:
      return tokens::danger;
  }
  // Reached only by a value outside the enumeration. With no default case above, compilers can
  // warn when a new tone is not handled.
  return tokens::info;
}

QvIcon QvToast::toneIcon(QvToastTone tone) {
  switch (tone) {
    case QvToastTone::success:
      return QvIcon::checkCircle;
    case QvToastTone::info:
      return QvIcon::info;
    case QvToastTone::warning:
      return QvIcon::warning;
    case QvToastTone::danger:
      return QvIcon::error;
  }
  // Same fallback as in toneColor, so colour and icon agree.
  return QvIcon::info;
}

}  // namespace qv
