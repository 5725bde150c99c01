// The first-run guide: the header with the step dots, the card of the current slide (an example
// illustration beside or above its copy; on the fourth slide the embedded sign-in form opening
// on registration), the storage notice when the progress cannot be remembered, and the buttons
// "Atrás" and "Siguiente" (absent on the fourth slide: the guide ends by signing in). The page
// keeps nothing: it draws the state it is given and reports presses and keys (Left; Right and
// Enter on the first three slides) through its two callbacks. The keys work wherever the focus is
// in the page, unless the focused control uses them (a text field of the sign-in form edits with
// its arrows); every control Tab reaches shows that it has the focus. At most 1040 wide; the card puts
// the visual beside the copy from 760 wide.
#pragma once

#include "state/onboarding/onboarding_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QKeyEvent;
class QLabel;

namespace qv {

class AuthPage;
class OnboardingBanner;
class OnboardingHeader;
class OnboardingVisual;
class QvButton;

// The text of one slide.
struct OnboardingSlide {
  QString title;
  QString body;
  QString note;
};

class OnboardingPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 1040;
  static constexpr int kSideBySideMinWidth = 760;
  static constexpr int kPageMargin = 24;
  // Below this height the page's margins, the gaps between its sections and the card's padding
  // shrink, so a laptop window shows the last slide's form and its buttons whole.
  static constexpr int kCompactBelowHeight = 900;
  static constexpr int kCompactPageMargin = 16;

  // `parent` is inside the view tree that provides the session state holder (the fourth slide's
  // form reads it).
  OnboardingPage(OnboardingState state, std::function<void()> onPrevious, std::function<void()> onNext,
                 QWidget* parent);

  static OnboardingSlide slide(int step);

  const OnboardingState& state() const { return m_state; }
  void setState(OnboardingState state);

  // The embedded form of the fourth slide; null on the others.
  AuthPage* authPage() const { return m_authPage; }
  // Whether the card shows the visual beside the copy.
  bool isSideBySide() const;
  bool isCompact() const { return m_compact; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class Card;

  void render();
  void runCommand(const std::function<void()>& command);
  // Left, Right or Enter moved the slides.
  bool moveByKey(const QKeyEvent& event);

  OnboardingState m_state;
  std::function<void()> m_onPrevious;
  std::function<void()> m_onNext;

  QBoxLayout* m_canvasColumn = nullptr;
  QBoxLayout* m_sections = nullptr;
  bool m_compact = false;
  OnboardingHeader* m_header = nullptr;
  Card* m_card = nullptr;
  QWidget* m_visualSlot = nullptr;
  OnboardingVisual* m_visual = nullptr;
  QPointer<AuthPage> m_authPage;
  QLabel* m_title = nullptr;
  QLabel* m_body = nullptr;
  QLabel* m_note = nullptr;
  OnboardingBanner* m_banner = nullptr;
  QvButton* m_back = nullptr;
  QvButton* m_next = nullptr;
};

}  // namespace qv
