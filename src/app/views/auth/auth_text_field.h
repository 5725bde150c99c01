// The text field of the sign-in page: a single-line edit in a rounded frame with a leading
// glyph, an optional button at the end (the eye of the password fields) and input rules that
// apply to every edit.
#pragma once

#include "views/auth/auth_input_rule.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_transition.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;

namespace qv {

class QvGlyphButton;

enum class AuthKeyboardType { text, email, number };

class AuthTextField : public QWidget {
  Q_OBJECT

 public:
  struct Suffix {
    QvIcon icon;
    QString tooltip;
    std::function<void()> onPressed;
  };

  struct Params {
    QString placeholder;
    QvIcon icon;
    std::optional<AuthKeyboardType> keyboardType = {};
    // Desktop widgets have no autofill service; the hints are published on the edit as the
    // property "autofillHints" and withheld while the text is obscured.
    QStringList autofillHints = {};
    bool obscureText = false;
    bool enabled = true;
    std::optional<Suffix> suffix = {};
    // Applied after the input rules, so a pasted "12-34-56" is cleaned before it is cut.
    std::optional<int> maxLength = {};
    bool autofocus = false;  // takes the keyboard each time it is shown
    std::vector<AuthInputRule> inputFormatters = {};
    std::function<void(const QString&)> onChanged = {};
    std::function<void(const QString&)> onSubmitted = {};
  };

  static constexpr int kHeight = 46;

  explicit AuthTextField(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  QLineEdit* lineEdit() const { return m_edit; }
  QString text() const;
  // Replaces the text without reporting it as an edit (use this, not lineEdit()->setText()).
  void setText(const QString& text);
  // The name of the field's focus: "auth-" and the placeholder.
  QString focusNodeName() const;
  bool isFocused() const { return m_focused; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void apply(const Params* previous);
  void applyInputRules();
  void setFocused(bool focused);
  // The icon's colour now, on its way between the last two.
  QColor currentIconColor() const;

  Params m_params;
  QLineEdit* m_edit;
  QvGlyphButton* m_suffix = nullptr;
  // The text after the last change the field made or reported; an edit that the rules turn back
  // into it (a letter in a code, a seventh digit) reports nothing.
  QString m_settledText;
  bool m_focused = false;
  QColor m_iconFrom;
  QColor m_iconTo;
  QvTransition m_iconTransition;
};

}  // namespace qv
