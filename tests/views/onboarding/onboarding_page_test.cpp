// The guide's page drawn from given states: the four slides with their texts, visuals and the
// embedded registration form, the buttons and keys of each slide, the look while a move is stored
// and with the storage message, and the wide and narrow layouts.
#include "views/onboarding/onboarding_page.h"

#include "views/components/qv_brand.h"
#include "views/onboarding/onboarding_banner.h"
#include "views/onboarding/onboarding_header.h"
#include "views/onboarding/onboarding_visual.h"

#include "onboarding_view_fixture.h"
#include "support/pixel_checks.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qv {
namespace {

// Draws the guide's page from hand-made states, with no onboarding holder behind it: states go in
// through setState and presses come out through two callbacks that just record them. A press
// therefore does not move the slide, and a test sets the next state itself. Each test first ends
// the session check as signed out, then opens the page and lets it settle before reading texts,
// geometry or focus. The focus test goes further and compares screen images taken with and without
// the focus on a control.
const QString kStorageMessage = QStringLiteral("No hemos podido recordar este paso. Puedes continuar con el acceso.");

class OnboardingPageTest : public test::OnboardingViewTest {
 protected:
  // The window takes its size before the page exists, so the first layout is already the one for
  // that size.
  OnboardingPage& open(OnboardingState state, QSize size = QSize(1200, 860)) {
    root.resize(size);
    guide = new OnboardingPage(
        std::move(state), [this] { presses << QStringLiteral("previous"); },
        [this] { presses << QStringLiteral("next"); }, host);
    hostLayout->addWidget(guide);
    root.show();
    settle();
    return *guide;
  }
  // The error and the storage flag keep their defaults, so a state made here shows no banner.
  static OnboardingState at(int step, bool saving = false) {
    return {.status = OnboardingStatus::visible, .currentStep = step, .saving = saving};
  }
  // Brings `widget` into the guide's scrolled view.
  void reveal(QWidget* widget) {
    // Zero margins scroll no further than is needed to bring the widget into view.
    find<QScrollArea>("onboardingScroll")->ensureWidgetVisible(widget, 0, 0);
    settle();
  }
  QString accessibleName(QWidget* widget) const {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface gives an empty name, which fails the comparison
    // instead of crashing.
    return face ? face->text(QAccessible::Name) : QString();
  }

  OnboardingPage* guide = nullptr;
  QStringList presses;
};

// What one slide must show; the texts are UTF-8 literals, converted when compared.
struct SlideCase {
  int step;
  const char* title;
  const char* visualLabel;  // null on the form's slide
};

TEST_F(OnboardingPageTest, eachSlideShowsItsTextsItsVisualAndTheButtonsItAllows) {
  restoreSignedOut();
  const SlideCase slides[] = {
      {0, "Encuentra dónde crecer", "Ejemplo de una oportunidad con demanda alta y dificultad moderada."},
      {1, "Entiende a tu competencia", "Ejemplo de tres competidores ordenados por posición y fortaleza."},
      {2, "Decide, cambia y mide",
       "Ejemplo de una gráfica de visibilidad ascendente después de un cambio medido."},
      {3, "Guarda tu progreso", nullptr},
  };
  // One page goes through all the slides, so whatever a slide fails to clear shows up on the next
  // one.
  open(at(0));
  for (const SlideCase& c : slides) {
    SCOPED_TRACE(c.step);
    guide->setState(at(c.step));
    settle();
    EXPECT_EQ(labelText("onboardingTitle"), QString::fromUtf8(c.title));
    // Compared with the page's own slide table, so this checks that the right entry is drawn, not
    // how it is worded; the title is checked against a literal.
    EXPECT_EQ(labelText("onboardingBody"), OnboardingPage::slide(c.step).body);
    EXPECT_FALSE(labelText("onboardingNote").isEmpty());
    // Steps count from 0 and the spoken text from 1: step 0 reads "Paso 1 de 4".
    EXPECT_EQ(accessibleName(find("onboardingStepDots")), QStringLiteral("Paso %1 de 4").arg(c.step + 1));
    // The two ends differ: on the first slide the back button is inactive, on the last one the
    // next button is not shown.
    EXPECT_EQ(button("onboardingBack")->isActive(), c.step != 0);
    EXPECT_EQ(shown("onboardingNext"), c.step != 3);
    EXPECT_FALSE(shown("onboardingBanner"));
    if (c.visualLabel) {
      EXPECT_TRUE(shown("onboardingVisual"));
      EXPECT_EQ(find<OnboardingVisual>("onboardingVisual")->height(), OnboardingVisual::kHeight);
      EXPECT_EQ(accessibleName(find("onboardingVisual")), QString::fromUtf8(c.visualLabel));
      EXPECT_FALSE(guide->authPage());
      EXPECT_TRUE(button("onboardingNext")->isActive());
    } else {
      // The last slide's visual is the sign-in page itself, embedded and opening on registration.
      EXPECT_FALSE(shown("onboardingVisual"));
      // Stops the test here when the form is missing, because the lines below use the pointer.
      ASSERT_TRUE(guide->authPage());
      EXPECT_TRUE(guide->authPage()->isVisibleTo(&root));
      EXPECT_EQ(guide->authPage()->mode(), AuthMode::register_);
      EXPECT_TRUE(shown("authConfirmation"));
    }
    shoot(QStringLiteral("slide_%1_wide").arg(c.step + 1));
  }
  // Back on an earlier slide the form is gone, not hidden.
  guide->setState(at(2));
  settle();
  // The count includes hidden pages, so zero means that the form was destroyed.
  EXPECT_EQ(authPages(), 0);
}

TEST_F(OnboardingPageTest, keysMoveLikeTheButtonsAndOnlyWhereTheyAreBound) {
  restoreSignedOut();
  open(at(0));
  // An inactive window has no focus widget at all, which is accepted here.
  EXPECT_TRUE(guide->hasFocus() || QApplication::focusWidget() == nullptr);
  QTest::keyClick(guide, Qt::Key_Left);
  EXPECT_TRUE(presses.isEmpty());
  // The recorded presses leave the state at step 0, so three keys give exactly three "next"
  // entries.
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(guide, key);
  EXPECT_EQ(presses, QStringList(3, QStringLiteral("next")));

  presses.clear();
  guide->setState(at(3));
  settle();
  // On the form's slide the forward keys do nothing, so Return cannot skip the form; the left
  // arrow still goes back.
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(guide, key);
  EXPECT_TRUE(presses.isEmpty());
  QTest::keyClick(guide, Qt::Key_Left);
  EXPECT_EQ(presses, QStringList{QStringLiteral("previous")});

  presses.clear();
  guide->setState(at(1));
  settle();
  QTest::mouseClick(button("onboardingBack"), Qt::LeftButton);
  QTest::mouseClick(button("onboardingNext"), Qt::LeftButton);
  EXPECT_EQ(presses, (QStringList{QStringLiteral("previous"), QStringLiteral("next")}));
}

TEST_F(OnboardingPageTest, whileAMoveIsStoredBothButtonsAreInactiveAndSiguienteShowsItsLoadingForm) {
  restoreSignedOut();
  // Step 2 normally has both buttons active, so their inactivity here comes from saving alone.
  open(at(2, /*saving=*/true));
  EXPECT_FALSE(button("onboardingBack")->isActive());
  EXPECT_FALSE(button("onboardingNext")->isActive());
  EXPECT_TRUE(button("onboardingNext")->params().loading);
  shoot(QStringLiteral("saving"));
}

TEST_F(OnboardingPageTest, aStorageFailureShowsTheAmberBannerWithItsMessage) {
  restoreSignedOut();
  // Built on a middle slide, where both buttons work, by adding the error and the storage flag to
  // an otherwise plain state.
  OnboardingState failed = at(1);
  failed.error = SharedPreferencesOnboardingPreferencesService::onboardingError();
  failed.persistenceUnavailable = true;
  open(failed);
  ASSERT_TRUE(shown("onboardingBanner"));
  EXPECT_EQ(labelText("onboardingBannerText"), kStorageMessage);
  // Plain text keeps a message containing markup from being interpreted as formatting.
  EXPECT_EQ(find<QLabel>("onboardingBannerText")->textFormat(), Qt::PlainText);
  EXPECT_EQ(accessibleName(find("onboardingBanner")), kStorageMessage);
  // The alert role lets assistive technology announce the banner as a warning and not as ordinary
  // text.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(find("onboardingBanner"))->role(), QAccessible::AlertMessage);
  EXPECT_TRUE(button("onboardingNext")->isActive());  // the user goes on
  shoot(QStringLiteral("storage_banner"));

  // The new state carries no error, so the banner goes with the state that brought it.
  guide->setState(at(2));
  settle();
  EXPECT_FALSE(shown("onboardingBanner"));
}

// One window width with the two layout answers expected at it: the card's and the header's, which
// switch at different widths.
struct LayoutCase {
  const char* name;
  int windowWidth;
  bool sideBySide;
  bool oneLineHeader;
};

// The switch depends on the card's width and not on the window's: a window of 760 leaves a card
// below kSideBySideMinWidth, so "medium" stacks its card while its header still fits on one line.
TEST_F(OnboardingPageTest, theCardStacksBelow760AndTheHeaderStacksBelow620) {
  restoreSignedOut();
  const LayoutCase cases[] = {
      {"wide", 1200, true, true},
      {"medium", 760, false, true},
      {"narrow", 600, false, false},
  };
  open(at(0));
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    root.resize(c.windowWidth, 860);
    settle();
    auto* card = find("onboardingCard");
    auto* header = find<OnboardingHeader>("onboardingHeader");
    EXPECT_LE(card->width(), OnboardingPage::kMaxWidth);
    // Ties the measured width to the threshold; the next check then ties the page's own answer to
    // the same expectation.
    EXPECT_EQ(card->width() >= OnboardingPage::kSideBySideMinWidth, c.sideBySide) << card->width();
    EXPECT_EQ(guide->isSideBySide(), c.sideBySide);
    // The visual is mapped into the card's coordinates because it may sit deeper in the tree; the
    // copy's geometry is relative to its parent and is compared as if it shared the card's origin.
    const QRect visual(find("onboardingVisual")->mapTo(card, QPoint()), find("onboardingVisual")->size());
    const QRect copy = find("onboardingCopy")->geometry();
    if (c.sideBySide) {
      EXPECT_LT(visual.right(), copy.left());
      // One pixel of tolerance covers an odd width that cannot be halved evenly.
      EXPECT_NEAR(visual.width(), copy.width(), 1);
    } else {
      EXPECT_LT(visual.bottom(), copy.top());
      EXPECT_EQ(visual.left(), copy.left());
    }
    EXPECT_EQ(header->isOneLine(), c.oneLineHeader) << header->width();
    const QRect brand = header->brand()->geometry();
    const QRect dots = header->dots()->geometry();
    if (c.oneLineHeader) {
      EXPECT_LT(brand.right(), dots.left());
      // The dots start above the brand's bottom edge, so the two overlap vertically and share a
      // line.
      EXPECT_LT(dots.top(), brand.bottom());
    } else {
      EXPECT_GT(dots.top(), brand.bottom());
    }
    shoot(QStringLiteral("slide_1_%1").arg(QString::fromLatin1(c.name)));
  }
  // From here on pictures are taken for a look, with no expectations; shoot() settles first, so
  // each resize is laid out before its picture.
  guide->setState(at(3));
  root.resize(600, 860);
  shoot(QStringLiteral("slide_4_narrow"));
  root.resize(1200, 600);
  shoot(QStringLiteral("slide_4_short_window"));
}

// Tab reaches every control of each slide and each one shows on screen that it has the focus;
// from any of them the arrows still move the slides, except in a text field, whose arrows edit.
TEST_F(OnboardingPageTest, everyControlTabReachesShowsItsFocusAndTheArrowsMoveTheSlidesFromIt) {
  restoreSignedOut();
  // The controls Tab must reach on a slide; it may stop at others too, and those go through the
  // same checks.
  struct SlideStops {
    int step;
    std::vector<const char*> mustReach;
  };
  const SlideStops slides[] = {
      {0, {"onboardingNext"}},
      {1, {"onboardingBack", "onboardingNext"}},
      {2, {"onboardingBack", "onboardingNext"}},
      {3, {"onboardingBack", "authEmail", "authPassword", "authConfirmation", "authTermsConsent", "authSubmit",
           "authTwitch"}},
  };
  open(at(0), QSize(1280, 820));
  for (const SlideStops& slide : slides) {
    SCOPED_TRACE(slide.step);
    guide->setState(at(slide.step));
    settle();
    if (slide.step == OnboardingState::kLastStep) {
      // Both acceptances, so that the filled "Crear mi cuenta" takes the focus too.
      for (const char* consent : {"authTermsConsent", "authContactConsent"}) {
        reveal(find(consent));
        QTest::mouseClick(find(consent), Qt::LeftButton);
      }
      settle();
    }
    // Starts from the page itself, so the first Tab leads to the slide's first stop.
    guide->setFocus(Qt::OtherFocusReason);
    settle();

    std::vector<QWidget*> stops;
    // The walk ends when a stop comes round again; 40 presses bound it if the focus never returns
    // to one.
    for (int press = 0; press < 40; ++press) {
      // Sent to the window and not to a widget, so that the key reaches whatever has the focus, as
      // a real one does.
      QTest::keyClick(root.windowHandle(), Qt::Key_Tab);
      settle();
      QWidget* focused = QApplication::focusWidget();
      ASSERT_TRUE(focused);
      if (std::find(stops.begin(), stops.end(), focused) != stops.end()) break;
      stops.push_back(focused);
      // Cleared after the Tab, so the list holds just what the two arrows cause from this stop.
      presses.clear();
      QTest::keyClick(root.windowHandle(), Qt::Key_Right);
      QTest::keyClick(root.windowHandle(), Qt::Key_Left);
      settle();
      QStringList moved;
      // Right is sent before Left, which fixes the expected order: step 0 gives "next", steps 1
      // and 2 give "next" then "previous", step 3 gives "previous". In a text field the list stays
      // empty.
      if (!qobject_cast<QLineEdit*>(focused)) {
        if (slide.step < OnboardingState::kLastStep) moved << QStringLiteral("next");
        if (slide.step > 0) moved << QStringLiteral("previous");
      }
      EXPECT_EQ(presses, moved) << focused->objectName().toStdString() << " "
                                << focused->metaObject()->className();
    }
    for (const char* name : slide.mustReach) {
      QWidget* control = find(name);
      ASSERT_TRUE(control) << name;
      // A named control counts as reached when the focus lands on it or on something inside it,
      // such as the edit within a field.
      const bool reached = std::any_of(stops.begin(), stops.end(), [control](QWidget* stop) {
        return stop == control || control->isAncestorOf(stop);
      });
      EXPECT_TRUE(reached) << name;
    }

    // Each stop's surroundings on screen, with the focus there and with it on the page.
    for (QWidget* stop : stops) {
      SCOPED_TRACE(stop->objectName().toStdString() + " " + stop->metaObject()->className());
      // The control the stop belongs to: a field's edit draws its focus on the field's frame.
      QWidget* control = stop;
      if (qobject_cast<QLineEdit*>(stop)) control = stop->parentWidget();
      // Scrolled into view before both pictures, since a control outside the viewport would show
      // no change.
      reveal(control);
      // The focus is given with the reason a Tab press has; moving it to the page afterwards gives
      // the picture to compare with.
      stop->setFocus(Qt::TabFocusReason);
      const QImage focused = test::screenImage(root);
      guide->setFocus(Qt::OtherFocusReason);
      const QImage unfocused = test::screenImage(root);
      // The area reaches 3 pixels beyond the control on every side, to take in a ring drawn
      // outside it. A control of 100 by 40 gives an area of 106 by 46 and needs at least 280
      // changed pixels, about a one-pixel outline.
      const QRect area(control->mapTo(&root, QPoint(0, 0)) - QPoint(3, 3), control->size() + QSize(6, 6));
      // A ring all round the control, at the least.
      EXPECT_GE(test::changedPixels(unfocused, focused, area), 2 * (control->width() + control->height()))
          << "area " << area.width() << "x" << area.height();
    }
  }
}

// A laptop window of 1280 by 820 shows the last slide whole as it opens: "Atrás" keeps a margin
// below it, and nothing is left to scroll to. A tall window keeps the roomier spacing.
TEST_F(OnboardingPageTest, theLastSlideFitsALaptopWindowWithItsButtonsMargin) {
  restoreSignedOut();
  struct Case {
    QSize window;
    bool compact;
    int margin;
  };
  const Case cases[] = {{QSize(1280, 820), true, OnboardingPage::kCompactPageMargin},
                        {QSize(1280, 1000), false, OnboardingPage::kPageMargin}};
  // Opens at the laptop size, so the compact spacing is checked first; the loop then grows the
  // same page to the tall window.
  open(at(3), cases[0].window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window.height());
    root.resize(c.window);
    settle();
    EXPECT_EQ(guide->isCompact(), c.compact);
    auto* scroll = find<QScrollArea>("onboardingScroll");
    // A scroll bar whose maximum is 0 has nowhere to go: the whole slide fits.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    QvButton* back = button("onboardingBack");
    // The button's bottom edge in window coordinates must leave at least the page margin for this
    // height free below it.
    EXPECT_LE(back->mapTo(&root, QPoint(0, back->height())).y(), root.height() - c.margin);
    const QWidget* card = find("onboardingCard");
    // The card ends above the button, so the slide does not fit merely by letting the two overlap.
    EXPECT_LE(card->mapTo(&root, QPoint(0, card->height())).y(), back->mapTo(&root, QPoint()).y());
    test::saveScreenShot(test::screenImage(root), QStringLiteral("slide_4_%1x%2").arg(c.window.width()).arg(c.window.height()));
  }
}

}  // namespace
}  // namespace qv
