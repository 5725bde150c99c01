// Layout, steps and reactions of the sign-in page.
#include "views/auth/auth_page.h"

#include "l10n/app_localizations.h"
#include "state/auth/global_cubit.h"
#include "views/auth/account_dialog.h"
#include "views/auth/auth_glow.h"
#include "views/auth/auth_mode_selector.h"
#include "views/auth/auth_page_display.h"
#include "views/auth/auth_text_field.h"
#include "views/auth/digits_only_formatter.h"
#include "views/auth/field_label.h"
#include "views/auth/registration_consent.h"
#include "views/auth/status_message.h"
#include "views/auth/story_benefit.h"
#include "views/auth/twitch_confirmation_dialog.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_brand.h"
#include "views/components/qv_button.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/route_navigator.h"
#include "views/navigation/view_scope.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace qv {

namespace {

const QString kEmailPlaceholder = QStringLiteral("nombre@empresa.com");
constexpr int kAuthPageCardPadding = 32;
constexpr int kCanvasMarginX = 24;
constexpr int kAccentBarHeight = 4;
// Shared by the code field's length limit and by onCodeChanged(), which sends the code at exactly
// this length. With a limit below it the automatic send would not happen.
constexpr int kCodeLength = 6;
constexpr int kActivityDiameter = 26;
constexpr int kActivityMargin = 3;

// Without a colour the style's own is used. Word wrap makes a label's height depend on its width,
// which is why buildFrame() takes such care over how the card is sized.
QLabel* authPageTextLabel(const tokens::TextStyle& style, const QString& text, QWidget* parent,
                  std::optional<QColor> color = {}) {
  QLabel* label = createQvTextLabel(style, color.value_or(style.color), parent);
  label->setWordWrap(true);
  label->setText(text);
  return label;
}

QLabel* whiteLabel(const tokens::TextStyle& style, const QString& text, QWidget* parent) {
  return authPageTextLabel(style, text, parent, tokens::white);
}

QVBoxLayout* column(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// Tests find the page's widgets by these names.
template <typename W>
W* authPageNamed(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The commands of a step span the card.
QvButton* wide(QvButton* button) {
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

// Yields a complete set of parameters: a call that leaves out the icon or the loading flag gives a
// button without them, so each render passes what it wants kept.
QvButton::Params authPageButtonParams(QString label, QvButtonTone tone, QvButtonSize size, bool enabled,
                              std::function<void()> onPressed, std::optional<QvIcon> icon = {}, bool loading = false) {
  return {.label = std::move(label),
          .tone = tone,
          .size = size,
          .variant = QvButtonVariant::text,
          .icon = icon,
          .loading = loading,
          .enabled = enabled,
          .onPressed = std::move(onPressed)};
}

// The eye at the end of a password input; pressing it flips `visible` (a member of the page) and
// redraws.
AuthTextField::Suffix visibilityToggle(bool& visible, std::function<void()> rerender) {
  // Icon and tooltip tell what the next press does: a crossed eye while the text is readable. They
  // are fixed when the suffix is built, so rerender has to build a new one for the eye to change.
  return {.icon = visible ? QvIcon::eyeOff : QvIcon::eye,
          .tooltip = visible ? QStringLiteral("Ocultar contraseña") : QStringLiteral("Mostrar contraseña"),
          .onPressed =
              [&visible, rerender = std::move(rerender)] {
                visible = !visible;
                rerender();
              }};
}

}  // namespace

// An embedded page consists of the step content alone, without story, card or glows; applyWidth()
// and placeGlows() return early for it. m_previous starts as the state the page is built on, so
// the first change is compared with what was on screen.
AuthPage::AuthPage(QWidget* parent, bool embedded, bool startInRegistration)
    : QWidget(parent),
      m_cubit(read<GlobalCubit>(parent)),
      m_embedded(embedded),
      m_previous(m_cubit.state()),
      m_mode(startInRegistration ? AuthMode::register_ : AuthMode::login) {
  QWidget* content = buildContent();
  if (m_embedded) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = column(this, 0);
    layout->addWidget(content);
    layout->addStretch(1);
  } else {
    buildFrame(content);
  }
  // The signal reports later changes only, so the state already in force is drawn by the render()
  // that follows.
  connect(&m_cubit, &CubitBase::changed, this, [this] { onStateChanged(); });
  render();
  applyWidth();
}

AuthPage::~AuthPage() = default;

// ---------------------------------------------------------------------------------------------
// Frame

void AuthPage::buildFrame(QWidget* content) {
  // A child widget paints its palette's window colour only with this on; otherwise the parent
  // would show through.
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, tokens::pageBackground);
  setPalette(page);

  m_story = buildStory();

  m_formPanel = authPageNamed(new QWidget(this), "authFormPanel");
  // The panel's own resize is watched, not the page's, because its width also changes when
  // applyWidth() hides or shows the story.
  m_formPanel->installEventFilter(this);
  QColor glow = tokens::primary;
  // Alpha runs to 255, so 20 tints the background by about 8 % and the 18 of the lower glow by
  // about 7 %.
  glow.setAlpha(20);
  m_glowTop = new AuthGlow({.diameter = 340, .color = glow}, m_formPanel);
  QColor glowPurple = tokens::purple;
  glowPurple.setAlpha(18);
  m_glowBottom = new AuthGlow({.diameter = 280, .color = glowPurple}, m_formPanel);

  const QvScrollList list = createQvScrollList(Qt::Vertical, 6, m_formPanel);
  QScrollArea* scroll = authPageNamed(list.area, "authScroll");
  QWidget* canvas = list.content;
  // Items go before the list's closing stretch: a stretch above and below centres the card.
  QBoxLayout* canvasColumn = list.layout;
  canvasColumn->setContentsMargins(kCanvasMarginX, 32, kCanvasMarginX, 32);
  canvasColumn->setSpacing(24);
  // Counts the insert position: the stretch goes to 0, the brand to 1 and the card's row to 2, all
  // before the list's closing stretch.
  int at = 0;
  canvasColumn->insertStretch(at++, 1);
  m_narrowBrand = authPageNamed(new QvBrand({.size = 56}, canvas), "authBrand");
  canvasColumn->insertWidget(at++, m_narrowBrand, 0, Qt::AlignHCenter);

  auto* card = authPageNamed(new QFrame(canvas), "authCard");
  m_card = card;
  card->setStyleSheet(
      QStringLiteral("QFrame#authCard { background: white; border: 1px solid %1; border-radius: 12px; }")
          .arg(qvCss(tokens::border)));
  // Preferred, not Fixed or Maximum: those cap the card at its size hint, which is shorter than
  // its height for its real width once texts wrap, and the form would be squeezed. The stretches
  // around it take the spare room; a shorter window scrolls.
  card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* cardColumn = new QVBoxLayout(card);
  // Keeps the children off the card's 1 px border. The accent bar's upper corners use 11 px for
  // the same reason: the card's 12 less the border.
  cardColumn->setContentsMargins(1, 1, 1, 1);
  cardColumn->setSpacing(0);
  auto* accent = authPageNamed(new QFrame(card), "authAccentBar");
  accent->setFixedHeight(kAccentBarHeight);
  accent->setStyleSheet(QStringLiteral("QFrame { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, "
                                       "stop:1 %2); border: none; border-top-left-radius: 11px; "
                                       "border-top-right-radius: 11px; }")
                            .arg(qvCss(tokens::primary), qvCss(tokens::purple)));
  cardColumn->addWidget(accent);
  auto* inner = new QVBoxLayout();
  // The accent bar already takes 4 px at the top, so the upper padding is 32 - 4 = 28 and the
  // content sits 32 px from the border on each side.
  inner->setContentsMargins(kAuthPageCardPadding, kAuthPageCardPadding - 4, kAuthPageCardPadding, kAuthPageCardPadding);
  inner->addWidget(content);
  cardColumn->addLayout(inner);
  // Centred by stretches, not by alignment: an aligned item is asked its height for the whole
  // row's width, and the card would be laid out for texts wrapped wider than it is.
  auto* cardRow = new QHBoxLayout();
  cardRow->addStretch(1);
  cardRow->addWidget(card);
  cardRow->addStretch(1);
  canvasColumn->insertLayout(at, cardRow);

  auto* panelColumn = column(m_formPanel, 0);
  panelColumn->addWidget(scroll);
  // The glows belong to no layout; placeGlows() positions them. Lowering puts them under the
  // scroll area, which covers the whole panel and holds the card.
  m_glowTop->lower();
  m_glowBottom->lower();

  // Two equal halves whatever their contents ask for: neither panel's layout sets a minimum.
  for (QWidget* panel : {m_story, m_formPanel}) {
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panel->layout()->setSizeConstraint(QLayout::SetNoConstraint);
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(m_story, 1);
  row->addWidget(m_formPanel, 1);
}

// Nothing in this panel depends on the cubit's state, so it is built once and later only shown or
// hidden by applyWidth().
QWidget* AuthPage::buildStory() {
  auto* story = authPageNamed(new QFrame(this), "authStory");
  story->setStyleSheet(QStringLiteral("QFrame#authStory { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                      "stop:0 #1F3FB8, stop:0.55 %1, stop:1 %2); }")
                           .arg(qvCss(tokens::primary), qvCss(tokens::purple)));
  auto* layout = new QVBoxLayout(story);
  layout->setContentsMargins(48, 44, 48, 40);
  layout->setSpacing(0);

  auto* chip = authPageNamed(new QFrame(story), "authStoryBrandChip");
  chip->setStyleSheet(QStringLiteral("QFrame#authStoryBrandChip { background: white; border-radius: 14px; }"));
  auto* chipLayout = new QHBoxLayout(chip);
  chipLayout->setContentsMargins(14, 10, 18, 10);
  chipLayout->addWidget(new QvBrand({.size = 40}, chip));
  layout->addWidget(chip, 0, Qt::AlignLeft);
  // This stretch and the one of 3 further down share the spare height: of 100 px, about 40 go
  // above the headline and 60 below the benefits.
  layout->addStretch(2);

  QLabel* headline = authPageNamed(
      whiteLabel(tokens::display, QStringLiteral("Más descargas.\nMejores decisiones.\nMayor rentabilidad."), story),
      "authStoryHeadline");
  QFont big = headline->font();
  big.setPixelSize(36);
  headline->setFont(big);
  layout->addWidget(headline);
  layout->addSpacing(18);
  QLabel* text = whiteLabel(tokens::bodyLarge,
                            QStringLiteral("Convierte los datos de App Store en oportunidades claras para hacer "
                                           "crecer tus aplicaciones."),
                            story);
  text->setMaximumWidth(440);
  layout->addWidget(text);
  layout->addSpacing(28);
  // One chip per line, so the story fits half of a 900 px window.
  layout->addWidget(
      new StoryBenefit({.icon = QvIcon::barChart, .text = QStringLiteral("Detecta oportunidades")}, story), 0,
      Qt::AlignLeft);
  layout->addSpacing(10);
  layout->addWidget(
      new StoryBenefit({.icon = QvIcon::trendingUp, .text = QStringLiteral("Mejora tu visibilidad")}, story), 0,
      Qt::AlignLeft);
  layout->addStretch(3);

  auto* secure = new QHBoxLayout();
  secure->setSpacing(8);
  secure->addWidget(new QvGlyph({.icon = QvIcon::shield, .size = 18, .color = tokens::white}, story));
  QLabel* secureText = whiteLabel(tokens::labelLarge, QStringLiteral("Sesión segura y protegida"), story);
  secureText->setWordWrap(false);
  secure->addWidget(secureText);
  secure->addStretch(1);
  layout->addLayout(secure);
  return story;
}

// Only watches: the base class lets the event through, so the panel still handles its resize. The
// panel's rect() already has the new size when the event arrives.
bool AuthPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_formPanel && event->type() == QEvent::Resize) placeGlows();
  return QWidget::eventFilter(watched, event);
}

// Sets the card's width as well as the positions of the glows. It does nothing while there is no
// form panel, as on an embedded page. The width is the panel's less 24 px on either side: 800 px
// gives the 460 px limit, 400 px gives 352, and the lower bound of 0 keeps a very narrow panel
// from producing a negative width.
void AuthPage::placeGlows() {
  if (!m_formPanel) return;
  const QRect panel = m_formPanel->rect();
  // At most 460 wide, narrower only when the panel is.
  m_card->setFixedWidth(std::clamp(panel.width() - 2 * kCanvasMarginX, 0, kCardMaxWidth));
  // Half of each diameter is taken off to turn the wanted centre into the top left corner move()
  // expects. In a panel of 800 x 900, whose centre is (399, 449), the 340 px glow goes to (459,
  // 19) and the 280 px one to (29, 539).
  const int top = m_glowTop->params().diameter;
  const int bottom = m_glowBottom->params().diameter;
  // Behind the card's upper right and lower left corners.
  m_glowTop->move(panel.center().x() + kCardMaxWidth / 2 - top / 2, panel.center().y() - 260 - top / 2);
  m_glowBottom->move(panel.center().x() - kCardMaxWidth / 2 - bottom / 2, panel.center().y() + 230 - bottom / 2);
}

void AuthPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidth();
}

// Story and narrow brand exclude each other, so the brand appears once: in the story's chip on a
// wide page, above the card on a narrow one. Hiding the story gives its half to the form panel,
// whose resize then places card and glows through eventFilter().
void AuthPage::applyWidth() {
  if (m_embedded) return;
  const bool wide = width() >= kWideLayoutMinWidth;
  m_story->setVisible(wide);
  m_narrowBrand->setVisible(!wide);
}

// ---------------------------------------------------------------------------------------------
// Content

QWidget* AuthPage::buildContent() {
  // Makes the sections of all steps in advance and hides them; render() picks the one to show.
  // Inputs therefore keep their text while another step is on screen.
  auto* content = authPageNamed(new QWidget(this), "authContent");
  auto* layout = column(content, 0);
  m_restoreProgress = buildRestoreProgress();
  m_restoreFailure = buildRestoreFailure();
  m_twitchWait = buildTwitchWait();
  m_twitchEmail = buildTwitchEmail();
  m_twoFactor = buildTwoFactor();
  m_credentials = buildCredentials();
  // In the order of AuthStep.
  m_sections = {m_restoreProgress, m_restoreFailure, m_twoFactor, m_twitchWait, m_twitchEmail, m_credentials};
  for (QWidget* section : m_sections) {
    // The builders return sections without a parent. They get one here before render() shows them,
    // since a widget shown without a parent opens as a window of its own.
    section->setParent(content);
    section->hide();
    layout->addWidget(section);
  }
  return content;
}

// Fixed content: render() shows this section but writes nothing into it, so no pointers to its
// labels are kept.
QWidget* AuthPage::buildRestoreProgress() {
  auto* section = authPageNamed(new QWidget(), "authRestoreProgress");
  auto* layout = column(section, 10);
  layout->setContentsMargins(0, 24, 0, 24);
  layout->addWidget(new QvActivityIndicator(kActivityDiameter, kActivityMargin, section), 0, Qt::AlignHCenter);
  layout->addSpacing(6);
  QLabel* title =
      authPageNamed(authPageTextLabel(tokens::headlineSmall, QStringLiteral("Comprobando tu sesión…"), section), "authRestoreTitle");
  title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title);
  QLabel* text = authPageNamed(authPageTextLabel(tokens::bodySmall, QStringLiteral("Estamos preparando Quorvanta para ti."), section),
                       "authRestoreText");
  text->setAlignment(Qt::AlignHCenter);
  layout->addWidget(text);
  return section;
}

QWidget* AuthPage::buildRestoreFailure() {
  auto* section = authPageNamed(new QWidget(), "authRestoreFailure");
  auto* layout = column(section, 12);
  QLabel* title =
      authPageNamed(authPageTextLabel(tokens::headlineLarge, QStringLiteral("No hemos podido verificar tu sesión"), section),
            "authRestoreFailureTitle");
  layout->addWidget(title);
  // Empty until render() writes the error's message or a default text, just before the step is
  // shown.
  m_restoreFailureMessage = authPageNamed(authPageTextLabel(tokens::bodyMedium, QString(), section), "authRestoreFailureMessage");
  m_restoreFailureMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_restoreFailureMessage);
  layout->addSpacing(8);
  auto* retry = authPageNamed(new QvButton(authPageButtonParams(
                                       QStringLiteral("Reintentar"), QvButtonTone::primary, QvButtonSize::large, true,
                                       [this] { detach(m_cubit.initializeSession()); }, QvIcon::refresh),
                                   section),
                      "authRetry");
  layout->addWidget(wide(retry));
  return section;
}

QWidget* AuthPage::buildTwitchWait() {
  auto* section = authPageNamed(new QWidget(), "authTwitchWait");
  auto* layout = column(section, 14);
  layout->setContentsMargins(0, 16, 0, 8);
  layout->addWidget(new QvActivityIndicator(kActivityDiameter, kActivityMargin, section), 0, Qt::AlignHCenter);
  m_twitchWaitMessage = authPageNamed(authPageTextLabel(tokens::bodyMedium, QString(), section), "authTwitchWaitMessage");
  m_twitchWaitMessage->setAlignment(Qt::AlignHCenter);
  layout->addWidget(m_twitchWaitMessage);
  auto* cancel = authPageNamed(new QvButton(authPageButtonParams(QStringLiteral("Cancelar"), QvButtonTone::ghost, QvButtonSize::medium,
                                                 true, [this] { m_cubit.returnToLogin(); }),
                                    section),
                       "authTwitchWaitCancel");
  layout->addWidget(cancel, 0, Qt::AlignHCenter);
  return section;
}

QWidget* AuthPage::buildTwitchEmail() {
  auto* section = authPageNamed(new QWidget(), "authTwitchEmail");
  // Kept as a member because placeEmailField() inserts the e-mail input into this layout and takes
  // it out again.
  m_twitchEmailColumn = column(section, 14);
  m_twitchEmailMessage = authPageNamed(authPageTextLabel(tokens::bodyMedium, QString(), section), "authTwitchEmailMessage");
  m_twitchEmailColumn->addWidget(m_twitchEmailMessage);
  // The e-mail input is placed here (index 1) while this step shows.
  m_twitchEmailError =
      authPageNamed(authPageTextLabel(tokens::bodySmall, QString(), section, tokens::danger), "authTwitchEmailError");
  m_twitchEmailColumn->addWidget(m_twitchEmailError);
  // The input is looked up when the button is pressed, not now: m_email is created later, in
  // buildCredentials(), and is lent to this step by placeEmailField(). An address typed in the
  // credentials form is therefore carried over.
  auto* send = authPageNamed(
      new QvButton(authPageButtonParams(QStringLiteral("Enviar confirmación"), QvButtonTone::primary, QvButtonSize::medium,
                                true, [this] { detach(m_cubit.submitTwitchEmail(m_email->text())); }),
                   section),
      "authTwitchEmailSubmit");
  m_twitchEmailColumn->addWidget(wide(send));
  auto* cancel = authPageNamed(new QvButton(authPageButtonParams(QStringLiteral("Cancelar"), QvButtonTone::ghost, QvButtonSize::medium,
                                                 true, [this] { m_cubit.returnToLogin(); }),
                                    section),
                       "authTwitchEmailCancel");
  m_twitchEmailColumn->addWidget(wide(cancel));
  return section;
}

QWidget* AuthPage::buildTwoFactor() {
  auto* section = authPageNamed(new QWidget(), "authTwoFactor");
  auto* layout = column(section, 14);
  auto* badge = authPageNamed(new QFrame(section), "authTwoFactorBadge");
  badge->setFixedSize(48, 48);
  // A radius of 24 px on a 48 px square makes the badge a circle.
  badge->setStyleSheet(QStringLiteral("QFrame#authTwoFactorBadge { background: %1; border-radius: 24px; }")
                           .arg(qvCss(tokens::selectedFill)));
  auto* badgeLayout = new QHBoxLayout(badge);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(new QvGlyph({.icon = QvIcon::mail, .size = 24, .color = tokens::primary}, badge), 0,
                         Qt::AlignCenter);
  layout->addWidget(badge);
  QLabel* title =
      authPageNamed(authPageTextLabel(tokens::headlineLarge, QStringLiteral("Revisa tu correo"), section), "authTwoFactorTitle");
  layout->addWidget(title);
  m_twoFactorText = authPageNamed(authPageTextLabel(tokens::bodyMedium, QString(), section), "authTwoFactorText");
  layout->addWidget(m_twoFactorText);

  m_code =
      authPageNamed(new AuthTextField({.placeholder = QStringLiteral("000000"), .icon = QvIcon::numbers}, section), "authCode");
  layout->addWidget(new FieldLabel(QStringLiteral("Código de verificación"), m_code, section));
  m_twoFactorStatus = authPageNamed(new StatusMessage({.text = {}, .success = true}, section), "authTwoFactorStatus");
  layout->addWidget(m_twoFactorStatus);
  // This button and the two after it have no command yet. renderTwoFactor() gives them their
  // commands and enabled states before the step is shown and again on each redraw.
  m_verify = authPageNamed(new QvButton(authPageButtonParams(QStringLiteral("Verificar y entrar"), QvButtonTone::primary,
                                             QvButtonSize::large, true, {}),
                                section),
                   "authVerify");
  layout->addWidget(wide(m_verify));
  m_resend = authPageNamed(new QvButton(authPageButtonParams(QStringLiteral("Enviar otro código"), QvButtonTone::secondary,
                                             QvButtonSize::medium, false, {}),
                                section),
                   "authResend");
  layout->addWidget(wide(m_resend));
  m_backToLogin = authPageNamed(new QvButton(authPageButtonParams(QStringLiteral("Volver al inicio de sesión"), QvButtonTone::ghost,
                                                  QvButtonSize::medium, true, {}),
                                     section),
                        "authBackToLogin");
  layout->addWidget(wide(m_backToLogin));
  return section;
}

QWidget* AuthPage::buildCredentials() {
  auto* section = authPageNamed(new QWidget(), "authCredentials");
  auto* layout = column(section, 14);
  QLabel* title = authPageNamed(authPageTextLabel(tokens::titleLarge, QStringLiteral("Bienvenido a Quorvanta"), section), "authTitle");
  layout->addWidget(title);
  m_subtitle = authPageNamed(authPageTextLabel(tokens::bodyMedium, QString(), section, tokens::secondaryText), "authSubtitle");
  layout->addWidget(m_subtitle);
  layout->addSpacing(4);

  m_modeSelector = authPageNamed(new AuthModeSelector({.mode = m_mode, .enabled = true}, section), "authModeSelector");
  layout->addWidget(m_modeSelector);

  // The page has this one e-mail input for both the credentials form and the Twitch e-mail step;
  // placeEmailField() moves it between them.
  m_email = authPageNamed(new AuthTextField({.placeholder = kEmailPlaceholder, .icon = QvIcon::mail}, section), "authEmail");
  m_emailLabel = new FieldLabel(QStringLiteral("Correo electrónico"), m_email, section);
  layout->addWidget(m_emailLabel);

  m_password =
      authPageNamed(new AuthTextField({.placeholder = QStringLiteral("Mínimo 8 caracteres"), .icon = QvIcon::lock}, section),
            "authPassword");
  layout->addWidget(new FieldLabel(QStringLiteral("Contraseña"), m_password, section));

  m_confirmation =
      authPageNamed(new AuthTextField({.placeholder = QStringLiteral("Repite tu contraseña"), .icon = QvIcon::shield}, section),
            "authConfirmation");
  m_confirmationLabel = new FieldLabel(QStringLiteral("Repite la contraseña"), m_confirmation, section);
  layout->addWidget(m_confirmationLabel);

  // The text of this row and of the next is set here alone: renderCredentials() reads it back from
  // the row when it replaces the other parameters. The accepted values live in the page's members,
  // not in the rows.
  m_termsConsent = authPageNamed(
      new RegistrationConsent(
          {.value = false,
           .enabled = true,
           .text =
               QStringLiteral("Al continuar aceptas las condiciones de uso y la política de privacidad de Quorvanta."),
           .onChanged = {}},
          section),
      "authTermsConsent");
  layout->addWidget(m_termsConsent);
  m_contactConsent =
      authPageNamed(new RegistrationConsent(
                {.value = false,
                 .enabled = true,
                 .text = QStringLiteral(
                     "También aceptas que nos pongamos en contacto contigo a través de tu correo electrónico."),
                 .onChanged = {}},
                section),
            "authContactConsent");
  layout->addWidget(m_contactConsent);

  m_status = authPageNamed(new StatusMessage({.text = {}, .success = false}, section), "authStatus");
  layout->addWidget(m_status);
  layout->addSpacing(2);

  m_submit = authPageNamed(new QvButton(authPageButtonParams({}, QvButtonTone::primary, QvButtonSize::large, true, {}), section),
                   "authSubmit");
  layout->addWidget(wide(m_submit));
  m_twitch = authPageNamed(new QvButton(authPageButtonParams(QStringLiteral("Continuar con Twitch"), QvButtonTone::ghost,
                                             QvButtonSize::medium, true, {}),
                                section),
                   "authTwitch");
  layout->addWidget(wide(m_twitch));
  // The localised label is looked up once; renderCredentials() passes it on from the button's
  // current parameters.
  m_forgotPassword = authPageNamed(new QvButton(authPageButtonParams(AppLocalizations::of(this).authForgotPassword(),
                                                     QvButtonTone::ghost, QvButtonSize::small, true, {}),
                                        section),
                           "authForgotPassword");
  layout->addWidget(m_forgotPassword, 0, Qt::AlignHCenter);
  m_cancelReauthentication = authPageNamed(new QvButton(authPageButtonParams(QStringLiteral("Cancelar y cerrar sesión"),
                                                             QvButtonTone::ghost, QvButtonSize::medium, true, {}),
                                                section),
                                   "authCancelReauthentication");
  layout->addWidget(wide(m_cancelReauthentication));
  return section;
}

// ---------------------------------------------------------------------------------------------
// Reactions and rendering

void AuthPage::onStateChanged() {
  // Copied, and stored as m_previous before any reaction runs, so a further change arriving during
  // a reaction is compared with this state and not with an older one.
  const GlobalState state = m_cubit.state();
  const GlobalState previous = std::exchange(m_previous, state);
  // Changes that touch neither status nor message only redraw. Reacting to them too would queue
  // the departure again or wipe a code while it is being typed.
  if (state.status != previous.status || state.message != previous.message) {
    if (state.status == GlobalStatus::authenticated) leaveForWorkspace(state);
    // A new code was sent: the old one is useless.
    if (state.status == GlobalStatus::awaitingTwoFactor && state.message) m_code->setText(QString());
    if (state.status == GlobalStatus::registrationComplete) {
      // Remembers the form as it was accepted. The render() below finds the fields equal to it and
      // disables the submit button until something is edited.
      m_submittedRegistrationFingerprint = registrationFingerprint();
    }
  }
  render();
}

// Goes to the route the state asks to restore, or to "/" without one. The route is copied into the
// queued call, because the state is a local of onStateChanged() and is gone when the call runs.
// Without a navigator above the page nothing happens.
void AuthPage::leaveForWorkspace(const GlobalState& state) {
  // The navigator usually deletes this page. The state may arrive inside a handler of one of the
  // page's own widgets (a sign-in answered at once, Enter in the password), so the page leaves
  // from the event loop instead; it does not leave at all once it is gone.
  const QString route = state.restoreRoute.value_or(QStringLiteral("/"));
  QMetaObject::invokeMethod(
      this,
      [this, route] {
        if (RouteNavigator* navigator = lookup<RouteNavigator>(this)) navigator->pushNamedAndRemoveAll(route);
      },
      Qt::QueuedConnection);
}

// Draws from two sources: the cubit's state and the page's own fields, such as the mode, the
// acceptances and the password visibility. Code that changes one of those fields has to call this
// itself, since the cubit does not report them. The section is filled before it is shown, so it
// does not appear with old texts.
void AuthPage::render() {
  const GlobalState& state = m_cubit.state();
  // The step's enum value is the index into m_sections, so a step added or moved in AuthStep needs
  // the same change in that list.
  QWidget* const current = m_sections[static_cast<std::size_t>(authStepFor(state))];

  if (current == m_restoreFailure) {
    m_restoreFailureMessage->setText(state.error ? state.error->message()
                                                 : QStringLiteral("Vuelve a intentarlo. Conservamos tu sesión en este "
                                                                  "equipo."));
  }
  if (current == m_twitchWait) {
    m_twitchWaitMessage->setText(state.message.value_or(QStringLiteral("Esperando autorización de Twitch…")));
  }
  // Runs for every step, before a form is filled. Leaving the Twitch e-mail step for any other one
  // returns the input to the credentials form.
  placeEmailField(current == m_twitchEmail);
  if (current == m_twitchEmail) renderTwitchEmail(state);
  if (current == m_twoFactor) renderTwoFactor(state);
  if (current == m_credentials) renderCredentials(state);

  // Hide the others first, so the content never holds two steps at once.
  for (QWidget* section : m_sections) {
    if (section != current) section->hide();
  }
  current->show();
  // The exchange records the section on each call, but the condition holds only on arrival at the
  // credentials. Redraws happen while the user types, and moving the focus then would pull it out
  // of the field in use.
  if (std::exchange(m_shownSection, current) != current && current == m_credentials) focusFirstEmptyFieldSoon();
}

// Needed besides the request in render(), which may run while the page is not yet visible;
// focusFirstEmptyField() does nothing then.
void AuthPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window brought back keeps the focus it had; a page put on screen starts in the form.
  if (!event->spontaneous() && m_shownSection == m_credentials) focusFirstEmptyFieldSoon();
}

// Waits for the event loop, so the handler now running can finish showing and enabling fields
// first. The flag merges several requests into one call, for example when a render() and the
// page's show both ask.
void AuthPage::focusFirstEmptyFieldSoon() {
  if (m_focusScheduled) return;
  m_focusScheduled = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the focus moves, so a request raised by that move can be queued again.
        m_focusScheduled = false;
        focusFirstEmptyField();
      },
      Qt::QueuedConnection);
}

void AuthPage::focusFirstEmptyField() {
  // A page not on screen yet is focused by its show; a busy form has its fields disabled.
  if (!isVisible() || m_shownSection != m_credentials) return;
  // The password is also the fallback when nothing is empty. With an e-mail present and no
  // password it is chosen; with both present in registration an empty confirmation wins; in
  // sign-in the hidden confirmation is not considered.
  AuthTextField* target = m_password;
  if (m_email->text().isEmpty()) {
    target = m_email;
  } else if (m_password->text().isEmpty()) {
    target = m_password;
  } else if (m_mode == AuthMode::register_ && m_confirmation->text().isEmpty()) {
    target = m_confirmation;
  }
  if (target->isEnabled() && target->isVisible()) target->setFocus(Qt::OtherFocusReason);
}

// The label's field() tells where the input is now, so a call that asks for the present place
// touches nothing. That matters because render() calls this each time, and moving the input on
// every keystroke would cost it the focus.
void AuthPage::placeEmailField(bool inTwitchStep) {
  if (inTwitchStep) {
    if (m_emailLabel->field() == m_email) {
      m_emailLabel->takeField();
      // Index 1 lies between the message at 0 and the error text, which moves down to 2.
      m_twitchEmailColumn->insertWidget(1, m_email);
      // Changing a widget's parent hides it in Qt, so it has to be shown again.
      m_email->show();
    }
  } else if (m_emailLabel->field() != m_email) {
    // Taken out of this layout before the label receives it, so the input is not managed from two
    // places.
    m_twitchEmailColumn->removeWidget(m_email);
    m_emailLabel->setField(m_email);
    // Moving it put it last in the Tab order: Tab from the e-mail goes to the password again.
    QWidget::setTabOrder(m_modeSelector, m_email);
    QWidget::setTabOrder(m_email, m_password);
  }
}

void AuthPage::renderTwitchEmail(const GlobalState& state) {
  m_twitchEmailMessage->setText(state.message.value_or(QStringLiteral("Introduce tu correo electrónico.")));
  m_twitchEmailError->setVisible(state.error.has_value());
  // The server's words, without a support code.
  if (state.error) m_twitchEmailError->setText(state.error->message());
  // Starts from the parameters in force, so placeholder and icon stay as they are. Enabled is set
  // explicitly because the credentials form disables the input while it is busy. When the input
  // returns, renderCredentials() writes its own full set.
  AuthTextField::Params email = m_email->params();
  email.keyboardType = AuthKeyboardType::email;
  email.autofillHints = {};
  email.enabled = true;
  // Enter sends nothing in this step; the button does.
  email.onSubmitted = {};
  // In registration mode an address edited here counts as a change of the form, just as it does in
  // the credentials step.
  email.onChanged = [this](const QString&) { onRegistrationFormChanged(); };
  m_email->setParams(std::move(email));
}

void AuthPage::renderTwoFactor(const GlobalState& state) {
  const bool busy = state.status == GlobalStatus::submitting;
  // Kept for onCodeChanged(), which sees only the typed text and must not start a second
  // verification while one is running.
  m_twoFactorBusy = busy;
  m_twoFactorText->setText(twoFactorExplanation(state));

  // The digit rule and the length limit work together: six characters in this field are a complete
  // code, which is what onCodeChanged() relies on when it sends by itself.
  m_code->setParams({.placeholder = QStringLiteral("000000"),
                     .icon = QvIcon::numbers,
                     .keyboardType = AuthKeyboardType::number,
                     .autofillHints = {QStringLiteral("oneTimeCode")},
                     .enabled = !busy,
                     .maxLength = kCodeLength,
                     .autofocus = true,
                     .inputFormatters = {DigitsOnlyFormatter()},
                     .onChanged = [this](const QString& code) { onCodeChanged(code); },
                     .onSubmitted = [this](const QString&) { verifyCode(); }});

  const QString status = authStatusText(state);
  m_twoFactorStatus->setVisible(!status.isEmpty());
  // Text without an error counts as success here, unlike in the credentials step, where only a
  // completed registration does.
  m_twoFactorStatus->setParams({.text = status, .success = !state.error});

  // Busy is used twice: it disables the button and turns on its loading look.
  m_verify->setParams(authPageButtonParams(
      QStringLiteral("Verificar y entrar"), QvButtonTone::primary, QvButtonSize::large, !busy, [this] { verifyCode(); },
      std::nullopt, busy));
  const QString resend = resendCodeLabel(state);
  // Two conditions have to hold: no request is running, and the state allows another code. The
  // label comes from the same state, so both change together.
  m_resend->setParams(authPageButtonParams(resend, QvButtonTone::secondary, QvButtonSize::medium,
                                   !busy && state.canResendTwoFactor(), [this] { detach(m_cubit.resendTwoFactor()); }));
  m_backToLogin->setParams(authPageButtonParams(QStringLiteral("Volver al inicio de sesión"), QvButtonTone::ghost,
                                        QvButtonSize::medium, !busy, [this] { m_cubit.returnToLogin(); }));
}

void AuthPage::renderCredentials(const GlobalState& state) {
  const bool busy = state.status == GlobalStatus::submitting;
  const bool registering = m_mode == AuthMode::register_;
  const bool reauthenticating = state.status == GlobalStatus::reauthenticationRequired;

  // An expired session takes precedence over the mode for this line only; the mode still decides
  // which fields appear below.
  if (reauthenticating) {
    m_subtitle->setText(QStringLiteral("Tu sesión ha caducado. Identifícate de nuevo para recuperar tu contexto."));
  } else if (registering) {
    m_subtitle->setText(QStringLiteral("Crea tu cuenta y empieza a descubrir oportunidades."));
  } else {
    m_subtitle->setText(QStringLiteral("Accede para continuar haciendo crecer tus apps."));
  }

  AuthModeSelector::Params selector{.mode = m_mode, .enabled = !busy};
  // The handler is left out while busy, in keeping with the selector's rule that a disabled one
  // has none.
  if (!busy) selector.onChanged = [this](AuthMode mode) { chooseMode(mode); };
  m_modeSelector->setParams(std::move(selector));

  // A full set of parameters, which also undoes what renderTwitchEmail() changed on this same
  // input.
  m_email->setParams({.placeholder = kEmailPlaceholder,
                      .icon = QvIcon::mail,
                      .keyboardType = AuthKeyboardType::email,
                      .autofillHints = {QStringLiteral("username"), QStringLiteral("email")},
                      .enabled = !busy,
                      .onChanged = [this](const QString&) { onRegistrationFormChanged(); }});

  // Obscured fields get no autofill hints (the field withholds them while obscured).
  m_password->setParams(
      {.placeholder = QStringLiteral("Mínimo 8 caracteres"),
       .icon = QvIcon::lock,
       .autofillHints = {registering ? QStringLiteral("newPassword") : QStringLiteral("password")},
       .obscureText = !m_passwordVisible,
       .enabled = !busy,
       .suffix = visibilityToggle(m_passwordVisible, [this] { render(); }),
       .onChanged = [this](const QString&) { onRegistrationFormChanged(); },
       .onSubmitted =
           [this](const QString&) {
             // In registration Enter does nothing here, because the confirmation still follows;
             // that field's own handler sends the form.
             if (m_mode == AuthMode::login) submitCredentials();
           }});

  m_confirmationLabel->setVisible(registering);
  m_termsConsent->setVisible(registering);
  m_contactConsent->setVisible(registering);
  // In sign-in these rows are hidden and left as they are. Their text and acceptances survive, so
  // switching back to registration finds them again.
  if (registering) {
    m_confirmation->setParams(
        {.placeholder = QStringLiteral("Repite tu contraseña"),
         .icon = QvIcon::shield,
         .autofillHints = {QStringLiteral("newPassword")},
         .obscureText = !m_confirmationVisible,
         .enabled = !busy,
         .suffix = visibilityToggle(m_confirmationVisible, [this] { render(); }),
         .onChanged = [this](const QString&) { onRegistrationFormChanged(); },
         .onSubmitted = [this](const QString&) { submitCredentials(); }});
    // Changing an acceptance changes the form: it can be submitted again.
    const auto bindConsent = [this, busy](RegistrationConsent* row, bool& accepted) {
      // The page's member is the source of the value and the row only displays it. The reference
      // captured by the handler is bound to that member, not to a local of this function, so it
      // stays valid after renderCredentials() has returned.
      row->setParams({.value = accepted,
                      .enabled = !busy,
                      .text = row->params().text,
                      .onChanged = [this, &accepted](bool value) {
                        accepted = value;
                        m_submittedRegistrationFingerprint.reset();
                        render();
                      }});
    };
    bindConsent(m_termsConsent, m_acceptedTerms);
    bindConsent(m_contactConsent, m_acceptedEmailContact);
  }

  const QString status = authStatusText(state);
  m_status->setVisible(!status.isEmpty());
  m_status->setParams({.text = status, .success = state.status == GlobalStatus::registrationComplete});

  const bool accepted = m_acceptedTerms && m_acceptedEmailContact;
  // In sign-in only a running request blocks the button, since registrationAlreadySubmitted() is
  // false there. Registration also needs both acceptances and a form that differs from the one
  // already accepted: with one box ticked, or straight after a success, the button stays disabled.
  const bool canSubmit = !busy && !registrationAlreadySubmitted() && (!registering || accepted);
  m_submit->setParams(authPageButtonParams(
      registering ? QStringLiteral("Crear mi cuenta") : QStringLiteral("Entrar en Quorvanta"), QvButtonTone::primary,
      QvButtonSize::large, canSubmit, [this] { submitCredentials(); },
      registering ? QvIcon::personAdd : QvIcon::arrowRight, busy));
  m_twitch->setParams(authPageButtonParams(QStringLiteral("Continuar con Twitch"), QvButtonTone::ghost, QvButtonSize::medium,
                                   !busy, [this] { continueWithTwitch(); }));
  m_forgotPassword->setVisible(!registering);
  m_forgotPassword->setParams(authPageButtonParams(m_forgotPassword->params().label, QvButtonTone::ghost, QvButtonSize::small,
                                           !busy, [this] { openPasswordRecovery(); }));
  m_cancelReauthentication->setVisible(reauthenticating);
  m_cancelReauthentication->setParams(authPageButtonParams(QStringLiteral("Cancelar y cerrar sesión"), QvButtonTone::ghost,
                                                   QvButtonSize::medium, !busy,
                                                   [this] { detach(m_cubit.cancelReauthentication()); }));
}

// ---------------------------------------------------------------------------------------------
// What the user does

QString AuthPage::registrationFingerprint() const {
  // The control character keeps neighbouring fields apart. Joined without it, "ab" and "c" would
  // give the same text as "a" and "bc", and a changed form could pass for the one already sent.
  const QChar separator(0x1F);
  return QStringList{m_email->text(), m_password->text(), m_confirmation->text(),
                     m_acceptedTerms ? QStringLiteral("true") : QStringLiteral("false"),
                     m_acceptedEmailContact ? QStringLiteral("true") : QStringLiteral("false")}
      .join(separator);
}

bool AuthPage::registrationAlreadySubmitted() const {
  // With no fingerprint stored the comparison is false, so nothing counts as submitted before the
  // first success or after an edit has reset it.
  return m_mode == AuthMode::register_ && m_submittedRegistrationFingerprint == registrationFingerprint();
}

// Typing in sign-in mode alters nothing that is drawn, so it causes no redraw. In registration an
// edit forgets the accepted form, and the form can be sent again even if the old text is typed
// back.
void AuthPage::onRegistrationFormChanged() {
  if (m_mode != AuthMode::register_) return;
  m_submittedRegistrationFingerprint.reset();
  render();
}

// Clears the message that belonged to the mode being left, then redraws explicitly, because m_mode
// is the page's own field. The focus is requested here since the section stays the same, which
// render() does not treat as an arrival. Pressing the mode already chosen runs through the same
// steps.
void AuthPage::chooseMode(AuthMode mode) {
  m_cubit.clearMessage();
  m_mode = mode;
  render();
  focusFirstEmptyFieldSoon();
}

void AuthPage::submitCredentials() {
  // Enter in the confirmation field must not send a registration the backend already accepted.
  if (m_cubit.state().status == GlobalStatus::submitting || registrationAlreadySubmitted()) return;
  // Both calls run detached; their outcome reaches the page as a state change in onStateChanged().
  if (m_mode == AuthMode::register_) {
    detach(m_cubit.register_(m_acceptedEmailContact, m_acceptedTerms, m_email->text(), m_password->text(),
                             m_confirmation->text()));
  } else {
    detach(m_cubit.login(m_email->text(), m_password->text()));
  }
}

// Three ways lead here: the button, Enter in the code field, and the last digit typed, through
// onCodeChanged().
void AuthPage::verifyCode() { detach(m_cubit.verifyTwoFactor(m_code->text())); }

void AuthPage::onCodeChanged(const QString& code) {
  // Five digits wait and the sixth sends. Emptying the field after a new code was sent gives
  // length 0 and starts nothing.
  if (code.size() == kCodeLength && !m_twoFactorBusy) verifyCode();
}

void AuthPage::continueWithTwitch() {
  // Registration has the two acceptances on the form and goes straight on once both are given.
  // Sign-in has no such rows, so confirmTwitch() asks in a dialog first.
  if (m_mode == AuthMode::register_) {
    if (m_acceptedTerms && m_acceptedEmailContact) detach(m_cubit.loginWithTwitch());
    return;
  }
  detach(confirmTwitch());
}

Task<void> AuthPage::confirmTwitch() {
  // The page can be deleted while the dialog is open. The pointer lives in the coroutine's frame
  // and is tested after the wait, before a member is used; code added below the wait must go
  // through it too.
  QPointer<AuthPage> self{this};
  const bool accepted = co_await showTwitchConfirmation(this);
  if (!self || !accepted) co_return;
  detach(self->m_cubit.loginWithTwitch());
}

// The false selects password recovery instead of an e-mail change, and the address typed so far is
// offered in the dialog. The page serves as context, from which the dialog takes its language and
// its cubit.
void AuthPage::openPasswordRecovery() { detach(showAccountAccess(this, false, m_email->text())); }

}  // namespace qv
