// Frame, glyph, input hints and edit rules of the sign-in text field.
#include "views/auth/auth_text_field.h"

#include "views/components/qv_glyph_button.h"
#include "views/components/qv_motion.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include <chrono>

namespace qv {

namespace {

using namespace std::chrono_literals;

// Builds a single-line text field from a borderless QLineEdit inside a widget that paints the
// frame and the leading icon itself. Parameters arrive through the constructor or setParams, and
// both go through apply, which compares old with new and touches mainly what changed. User edits
// run through applyInputRules, which cleans the text, writes it back if needed and reports it only
// when it differs from the settled text. Focus changes of the inner edit are caught by an event
// filter and drive the border and the icon's colour fade.
constexpr int kIconBox = 18;
constexpr int kAuthTextFieldPaddingX = 14;
constexpr int kAuthTextFieldGap = 10;
constexpr int kSuffixHalo = 17;  // a 34 by 34 button
constexpr auto kFocusTransition = 100ms;

// The edit draws only text: the field paints the frame, so the theme's field look is turned off
// here (a widget's own sheet wins over the application's whatever the selectors).
const QString kEditStyle = QStringLiteral(
    "QLineEdit, QLineEdit:focus, QLineEdit:disabled { border: none; background: transparent; padding: 0; "
    "lineedit-password-character: 8226; }");

Qt::InputMethodHints hintsFor(const AuthTextField::Params& params) {
  // Obscured text is never learnt, suggested or capitalised by an input method.
  if (params.obscureText) return Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  // A missing keyboard type counts as plain text and ends in ImhNone.
  switch (params.keyboardType.value_or(AuthKeyboardType::text)) {
    case AuthKeyboardType::email:
      return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
    case AuthKeyboardType::number:
      return Qt::ImhDigitsOnly;
    case AuthKeyboardType::text:
      break;
  }
  return Qt::ImhNone;
}

}  // namespace

AuthTextField::AuthTextField(Params params, QWidget* parent)
    : QWidget(parent),
      m_params(std::move(params)),
      m_edit(new QLineEdit(this)),
      m_iconTransition([this] { update(); }) {
  m_edit->setStyleSheet(kEditStyle);
  m_edit->setFont(QvTheme::font(tokens::bodyMedium));
  m_edit->setFrame(false);
  // The edit, not this widget, receives the focus events; the filter is how setFocused learns of
  // them.
  m_edit->installEventFilter(this);
  setFocusProxy(m_edit);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A layout short of room squeezes children below their hints; a field never gives way.
  setFixedHeight(kHeight);

  auto* row = new QHBoxLayout(this);
  // The left margin is 14 + 18 + 10 = 42, which keeps the text clear of the icon that paintEvent
  // draws in that strip.
  row->setContentsMargins(kAuthTextFieldPaddingX + kIconBox + kAuthTextFieldGap, 0, kAuthTextFieldPaddingX / 2, 0);
  row->setSpacing(4);
  row->addWidget(m_edit, 1);

  // textEdited fires for user edits but not for setText, so the write-back in applyInputRules does
  // not call it again.
  connect(m_edit, &QLineEdit::textEdited, this, [this] { applyInputRules(); });
  connect(m_edit, &QLineEdit::returnPressed, this, [this] {
    const auto onSubmitted = m_params.onSubmitted;
    if (onSubmitted) onSubmitted(m_edit->text());
  });

  // Both ends start equal, so the icon has one steady colour until the first focus change.
  m_iconTo = m_iconFrom = tokens::faintText;
  apply(nullptr);
}

void AuthTextField::setParams(Params params) {
  // The new parameters must be in place before apply runs, because apply and its helpers read
  // m_params; the old ones serve only for comparison.
  const Params previous = std::exchange(m_params, std::move(params));
  apply(&previous);
}

// A null previous means construction, when every group of settings is applied.
void AuthTextField::apply(const Params* previous) {
  const Params& p = m_params;
  if (!previous || previous->placeholder != p.placeholder) {
    m_edit->setPlaceholderText(p.placeholder);
    m_edit->setProperty("focusNodeName", focusNodeName());
    m_edit->setAccessibleName(p.placeholder);
  }
  if (!previous || previous->obscureText != p.obscureText || previous->keyboardType != p.keyboardType) {
    m_edit->setEchoMode(p.obscureText ? QLineEdit::Password : QLineEdit::Normal);
    m_edit->setInputMethodHints(hintsFor(p));
  }
  m_edit->setProperty("autofillHints", p.obscureText ? QStringList() : p.autofillHints);

  if (p.suffix) {
    // Passed on at every call, since std::function callbacks cannot be compared for a change. An
    // existing button is updated in place rather than rebuilt.
    QvGlyphButton::Params button{.icon = p.suffix->icon,
                                 .tooltip = p.suffix->tooltip,
                                 .onPressed = p.suffix->onPressed,
                                 .glyphSize = kIconBox,
                                 .haloRadius = kSuffixHalo};
    if (m_suffix) {
      m_suffix->setParams(std::move(button));
    } else {
      m_suffix = new QvGlyphButton(std::move(button), this);
      static_cast<QHBoxLayout*>(layout())->addWidget(m_suffix, 0, Qt::AlignVCenter);
    }
  } else if (m_suffix) {
    delete m_suffix;
    m_suffix = nullptr;
  }

  if (!previous || previous->enabled != p.enabled) {
    // Disabling a focused field hands the focus on: Qt moves it away from a disabled widget.
    setEnabled(p.enabled);
    update();
  }
  if (!previous || previous->maxLength != p.maxLength) {
    // A lowered limit cuts the current text through setText, so onChanged is not told about the
    // cut.
    if (p.maxLength && m_edit->text().size() > *p.maxLength) setText(m_edit->text().left(*p.maxLength));
  }
  if (!previous || previous->icon != p.icon) update();
}

QString AuthTextField::text() const { return m_edit->text(); }

void AuthTextField::setText(const QString& text) {
  // Recorded first, so the next user edit is compared with this text. After setText("123456"), an
  // edit that the rules turn back into "123456" is not reported.
  m_settledText = text;
  if (m_edit->text() != text) m_edit->setText(text);
}

QString AuthTextField::focusNodeName() const { return QStringLiteral("auth-") + m_params.placeholder; }

// Example with a digits-only rule, maxLength 6 and settled text "123456": typing 7 at the end
// gives "1234567", which is cut to "123456" with the caret moved from 7 to 6. That differs from
// what was typed, so it is written back, but it equals the settled text, so onChanged stays
// silent.
void AuthTextField::applyInputRules() {
  AuthInputEdit edit{m_edit->text(), m_edit->cursorPosition()};
  const AuthInputEdit typed = edit;
  // The rules run in list order, each on the result of the one before.
  for (const AuthInputRule& rule : m_params.inputFormatters) edit = rule(edit);
  if (m_params.maxLength && edit.text.size() > *m_params.maxLength) {
    edit.text.truncate(*m_params.maxLength);
    edit.caret = std::min(edit.caret, edit.text.size());
  }
  if (edit != typed) {
    // setText drops any composing text of an input method along with the old text.
    m_edit->setText(edit.text);
    m_edit->setCursorPosition(int(edit.caret));
  }
  if (edit.text == m_settledText) return;
  // Stored before the callback runs, so a setText made from inside onChanged is not overwritten
  // afterwards.
  m_settledText = edit.text;
  // A copy: the callback may rebuild the page and with it this field's parameters.
  const auto onChanged = m_params.onChanged;
  if (onChanged) onChanged(edit.text);
}

bool AuthTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit) {
    if (event->type() == QEvent::FocusIn) setFocused(true);
    if (event->type() == QEvent::FocusOut) setFocused(false);
  }
  // The events are only observed; the base returns false, so the edit still handles them itself.
  return QWidget::eventFilter(watched, event);
}

void AuthTextField::setFocused(bool focused) {
  if (focused == m_focused) return;
  m_focused = focused;
  // Must be read before m_iconTo changes and the transition restarts: focus lost halfway through a
  // fade then continues from the colour on screen instead of jumping.
  m_iconFrom = currentIconColor();
  m_iconTo = focused ? tokens::primary : tokens::faintText;
  m_iconTransition.start(QvMotion::adaptive(kFocusTransition));
  update();
}

QColor AuthTextField::currentIconColor() const {
  return qvLerp(m_iconFrom, m_iconTo, m_iconTransition.progress());
}

void AuthTextField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_params.autofocus && isEnabled()) m_edit->setFocus(Qt::OtherFocusReason);
}

QSize AuthTextField::sizeHint() const { return {280, kHeight}; }
QSize AuthTextField::minimumSizeHint() const { return {120, kHeight}; }

void AuthTextField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool enabled = isEnabled();
  paintQvRoundedBox(painter, rect(), tokens::radiusMedium, enabled ? tokens::white : tokens::disabledFill,
                    m_focused ? tokens::primary : tokens::strongBorder, m_focused ? 2 : 1);

  // At the fixed height of 46 the icon's top is (46 - 18) / 2 = 14, equal to its left offset.
  const QRectF box(kAuthTextFieldPaddingX, (height() - kIconBox) / 2.0, kIconBox, kIconBox);
  paintQvIcon(painter, m_params.icon, box, enabled ? currentIconColor() : tokens::faintText);
}

}  // namespace qv
