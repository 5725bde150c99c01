// The section list, each section's card and how its controls follow the holders' states.
#include "views/settings/settings_page.h"

#include "core/json.h"
#include "core/utc_time.h"
#include "state/auth/global_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/mcp/mcp_cubit.h"
#include "state/settings/settings_cubit.h"
#include "state/update/update_cubit.h"
#include "views/auth/account_dialog.h"
#include "views/components/qv_brand.h"
#include "views/components/qv_button.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_pressable_widget.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_switch.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_versioned_brand.h"
#include "views/experience/guarded_action.h"
#include "views/navigation/view_scope.h"
#include "views/settings/settings_row.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <array>

namespace qv {

namespace {

constexpr int kSettingsPagePadding = 28;
constexpr int kSettingsPageGap = 16;
constexpr int kSettingsNavigationPadding = 16;
constexpr int kSettingsEntryHeight = 38;
constexpr int kSettingsEntryIcon = 19;
constexpr int kSettingsBrandSize = 34;
constexpr int kSettingsScrollBar = 8;
constexpr tokens::TextStyle kSettingsNoticeStyle{13, 500, 18, tokens::text};

// This order is the order of the navigation entries. A section left out here gets no entry, though
// buildSection would still show it if the params named it.
constexpr std::array kSettingsSections{SettingsSectionBo::general, SettingsSectionBo::appearance,
                                       SettingsSectionBo::data,    SettingsSectionBo::mcp,
                                       SettingsSectionBo::privacy, SettingsSectionBo::about};

QString settingsSectionTooltip(SettingsSectionBo section) {
  if (section == SettingsSectionBo::about)
    return QStringLiteral("Versión instalada, enlaces de ayuda e información de Quorvanta.");
  return SettingsPage::sectionLabel(section);
}

// The switch has no default, so compilers that check enum switches can point out a section added
// without an icon. The last return covers values outside the enum.
QvIcon settingsSectionIcon(SettingsSectionBo section) {
  switch (section) {
    case SettingsSectionBo::general:
      return QvIcon::tune;
    case SettingsSectionBo::appearance:
      return QvIcon::palette;
    case SettingsSectionBo::data:
      return QvIcon::storage;
    case SettingsSectionBo::mcp:
      return QvIcon::hub;
    case SettingsSectionBo::privacy:
      return QvIcon::shield;
    case SettingsSectionBo::about:
      return QvIcon::info;
  }
  return QvIcon::info;
}

// One entry of the section list: the icon with its tooltip and the label, drawn selected for the
// section shown.
class SettingsSectionEntry final : public QvPressableWidget {
 public:
  SettingsSectionEntry(SettingsSectionBo section, std::function<void()> onPressed, QWidget* parent)
      : QvPressableWidget(QAccessible::PageTab, parent), m_onPressed(std::move(onPressed)) {
    // buildSection compares this name with the one built from the section shown to decide which
    // entry is selected, so the prefix must stay the same in both places.
    setObjectName(QStringLiteral("settingsSection_") + settingsSectionName(section));
    setFixedHeight(kSettingsEntryHeight);
    setAccessibleName(SettingsPage::sectionLabel(section));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    m_glyph = new QvGlyph({.icon = settingsSectionIcon(section),
                           .size = kSettingsEntryIcon,
                           .color = tokens::secondaryText,
                           .tooltip = settingsSectionTooltip(section)},
                          this);
    m_label = createQvTextLabel(tokens::labelLarge, SettingsPage::sectionLabel(section), this);
    row->addWidget(m_glyph);
    row->addWidget(m_label, 1);
    setPressable(true);
  }

  bool isSelected() const { return m_selected; }
  void setSelected(bool selected) {
    // Entries start unselected with the matching colours, so the first call with false may return
    // here. buildSection calls this on every entry, and only the two that change do any work.
    if (selected == m_selected) return;
    m_selected = selected;
    QvGlyph::Params glyph = m_glyph->params();
    glyph.color = selected ? tokens::primary : tokens::secondaryText;
    m_glyph->setParams(glyph);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, selected ? tokens::primary : tokens::text);
    m_label->setPalette(palette);
    // The glyph and label take their colours from the calls above, but the background is painted
    // from `m_selected` and needs its own repaint.
    update();
  }

 protected:
  bool canPress() const override { return true; }
  void press() override {
    // The local copy keeps the closure alive if running it destroys this entry.
    const auto onPressed = m_onPressed;
    if (onPressed) onPressed();
  }
  void describeState(QAccessible::State& state) const override { state.selected = m_selected; }
  void paintEvent(QPaintEvent*) override {
    // An entry that is neither selected nor hovered paints nothing, so the panel's white shows
    // through. Selection wins over hover when both hold.
    if (!m_selected && !isHovered()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? tokens::selectedFill : tokens::hoverFill);
    painter.drawRoundedRect(QRectF(rect()), tokens::radiusMedium, tokens::radiusMedium);
  }

 private:
  std::function<void()> m_onPressed;
  QvGlyph* m_glyph = nullptr;
  QLabel* m_label = nullptr;
  bool m_selected = false;
};

// A tinted box with a text: the green success notice and the red error notice.
QLabel* settingsNotice(const QString& objectName, const QColor& tone, QWidget* parent) {
  QLabel* notice = createQvTextLabel(kSettingsNoticeStyle, parent);
  notice->setObjectName(objectName);
  notice->setWordWrap(true);
  notice->setMargin(12);
  QColor background = tone;
  // Alpha runs to 255: 26 gives a fill of about 10 percent of the tone, and 90 below gives a
  // border of about 35 percent.
  background.setAlpha(26);
  QColor border = tone;
  border.setAlpha(90);
  // The selector names this one label, so the box is not drawn around anything else that inherits
  // the sheet. The arguments fill the markers in ascending order: first the name, then four
  // numbers for the fill and four for the border.
  notice->setStyleSheet(QStringLiteral("QLabel#%1 { background-color: rgba(%2, %3, %4, %5); border: 1px solid rgba(%6, %7, "
                                       "%8, %9); border-radius: 8px; }")
                            .arg(objectName)
                            .arg(background.red())
                            .arg(background.green())
                            .arg(background.blue())
                            .arg(background.alpha())
                            .arg(border.red())
                            .arg(border.green())
                            .arg(border.blue())
                            .arg(border.alpha()));
  // Hidden until a refresh finds a text for it, so an empty box never shows.
  notice->hide();
  return notice;
}

// The button comes without an action. setSettingsButtonAction supplies it later, or refreshUpdates
// in the case of the update button.
QvButton* settingsButton(const QString& objectName, const QString& label, QvButtonTone tone, QWidget* parent,
                         std::optional<QvIcon> icon = std::nullopt) {
  auto* button = new QvButton(
      {.label = label, .tone = tone, .size = QvButtonSize::small, .variant = QvButtonVariant::text, .icon = icon}, parent);
  button->setObjectName(objectName);
  return button;
}

// Starts from the button's current params, so label, tone and icon survive. `enabled` defaults to
// true, which means that a call without it enables a button that was disabled before.
void setSettingsButtonAction(QvButton* button, std::function<void()> action, bool enabled = true) {
  QvButton::Params params = button->params();
  params.onPressed = std::move(action);
  params.enabled = enabled;
  button->setParams(std::move(params));
}

// Every select of the page: not searchable, with the standard placeholder and texts.
template <typename T>
typename QvDropdownSelector<T>::Params settingsSelect(std::vector<T> values, std::optional<T> value,
                                                      std::function<QString(const T&)> labelOf,
                                                      std::function<void(const T&)> onChanged, bool disabled) {
  // Worked out before the handler is moved away below, since a moved-from std::function can't be
  // relied on for this test. A select without a handler is disabled, so one built with an empty
  // function can't be opened by mistake.
  const bool inert = disabled || !onChanged;
  return {.values = std::move(values),
          .value = std::move(value),
          .onChanged = std::move(onChanged),
          .labelOf = std::move(labelOf),
          .placeholder = QStringLiteral("Seleccionar"),
          .disabled = inert,
          .searchable = false,
          .searchHint = QStringLiteral("Buscar…"),
          .emptyText = QStringLiteral("No hay opciones disponibles")};
}

QLineEdit* settingsNumberField(const QString& objectName, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setFixedWidth(SettingsPage::kFieldWidth);
  return field;
}

// An integer typed in a field, or none.
std::optional<int> settingsTypedNumber(const QLineEdit* field) {
  bool ok = false;
  // " 8080 " gives 8080. An empty field, "80a" and a number too large for an int all clear `ok`
  // and give none. The range is not judged here.
  const int value = field->text().trimmed().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

QString settingsStorefrontLabel(const CatalogStorefrontBo& storefront) {
  // Code "us" with the name "Estados Unidos" reads "Estados Unidos (US)".
  return storefront.displayName + QStringLiteral(" (") + storefront.code.toUpper() + QLatin1Char(')');
}

}  // namespace

// Pointers to the controls of the card on screen; the widgets belong to the card. buildSection
// replaces the whole struct, so fields of the other sections are null. Each refresh method tests
// one of its own fields to learn whether its section is the one shown.
struct SettingsPage::Controls {
  // General.
  SettingsRow* storefrontRow = nullptr;
  QvDropdownSelector<QString>* storefront = nullptr;
  QvButton* storefrontRetry = nullptr;
  QvDropdownSelector<int>* pageSize = nullptr;
  QvDropdownSelector<StartupBehavior>* startup = nullptr;
  QvDropdownSelector<UpdateChannel>* channel = nullptr;
  QvSwitch* automaticChecks = nullptr;
  QvButton* reset = nullptr;
  // MCP.
  QLabel* mcpError = nullptr;
  SettingsRow* mcpServerRow = nullptr;
  QvSwitch* mcpEnabled = nullptr;
  QLineEdit* port = nullptr;
  QvSwitch* startWithApp = nullptr;
  QLineEdit* requestLimit = nullptr;
  SettingsRow* diagnosticsRow = nullptr;
  SettingsRow* endpointRow = nullptr;
  QvButton* copyMcp = nullptr;
  // The values last written into the two fields: a new value replaces what is typed there, an
  // unchanged one leaves the typing alone.
  std::optional<int> shownPort;
  // Both start empty with each new Controls. An empty optional differs from every number, so the
  // first refresh after a build always fills the fields.
  std::optional<int> shownLimit;
  // Privacy.
  QvSwitch* telemetry = nullptr;
  // About.
  SettingsRow* updateRow = nullptr;
  QvProgressBar* updateProgress = nullptr;
  QvButton* updateAction = nullptr;
  QvButton* updateFallback = nullptr;
};

SettingsPage::SettingsPage(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_controls(std::make_unique<Controls>()) {
  setObjectName(QStringLiteral("settingsPage"));
  // Any of these lookups may find nothing, and each pointer is tested before state is read through
  // it. Without a holder the page still builds, with default values in place of that holder's
  // state.
  m_settings = lookup<SettingsCubit>(this);
  m_mcp = lookup<McpCubit>(this);
  m_update = lookup<UpdateCubit>(this);
  m_experience = lookup<ExperienceCubit>(this);
  m_global = lookup<GlobalCubit>(this);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  m_navigation = new QWidget(this);
  m_navigation->setObjectName(QStringLiteral("settingsNavigation"));
  m_navigation->setFixedWidth(kNavigationWidth);
  m_navigation->setAutoFillBackground(true);
  QPalette white = m_navigation->palette();
  white.setColor(QPalette::Window, tokens::white);
  m_navigation->setPalette(white);
  auto* list = new QVBoxLayout(m_navigation);
  list->setContentsMargins(kSettingsNavigationPadding, kSettingsPagePadding, kSettingsNavigationPadding,
                           kSettingsNavigationPadding);
  list->setSpacing(4);
  QLabel* heading = createQvTextLabel(tokens::headlineMedium, QStringLiteral("Settings"), m_navigation);
  heading->setObjectName(QStringLiteral("settingsHeading"));
  list->addWidget(heading);
  list->addSpacing(12);
  // The handlers below can run while the page is being torn down, so they hold a QPointer instead
  // of a bare `this`.
  const QPointer<SettingsPage> self(this);
  for (const SettingsSectionBo section : kSettingsSections) {
    list->addWidget(new SettingsSectionEntry(
        section,
        [self, section] {
          if (!self) return;
          // An entry only reports the press. The section changes when the owner passes new params
          // to setParams, so the highlight never runs ahead of the card.
          if (const auto onSelected = self->m_params.onSectionSelected) onSelected(section);
        },
        m_navigation));
  }
  list->addStretch(1);
  row->addWidget(m_navigation);
  auto* divider = new QWidget(this);
  divider->setFixedWidth(1);
  divider->setAutoFillBackground(true);
  QPalette line = divider->palette();
  line.setColor(QPalette::Window, tokens::border);
  divider->setPalette(line);
  row->addWidget(divider);

  const QvScrollList scroll = createQvScrollList(Qt::Vertical, kSettingsScrollBar, this);
  m_scroll = scroll.area;
  m_scroll->setObjectName(QStringLiteral("settingsContent"));
  auto* centre = new QHBoxLayout();
  centre->setContentsMargins(kSettingsPagePadding, kSettingsPagePadding, kSettingsPagePadding, kSettingsPagePadding);
  auto* column = new QWidget(scroll.content);
  column->setMaximumWidth(kContentMaxWidth);
  m_column = new QVBoxLayout(column);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(kSettingsPageGap);
  // The column takes the width up to its maximum; what is left stays empty on the right.
  centre->addWidget(column, 100, Qt::AlignTop);
  // The weights of 100 to 1 leave almost the whole width to the column until it reaches its
  // maximum.
  centre->addStretch(1);
  scroll.layout->insertLayout(0, centre);
  m_title = createQvTextLabel(tokens::headlineLarge, column);
  m_title->setObjectName(QStringLiteral("settingsSectionTitle"));
  m_progress = new QvProgressBar({}, column);
  m_progress->setObjectName(QStringLiteral("settingsProgress"));
  m_progress->hide();
  m_message = settingsNotice(QStringLiteral("settingsMessage"), tokens::success, column);
  // Title, progress bar and message stay for the life of the page. Cards are appended after them,
  // and only the card is exchanged when the section changes.
  m_column->addWidget(m_title);
  m_column->addWidget(m_progress);
  m_column->addWidget(m_message);
  row->addWidget(m_scroll, 1);

  // A new card reaches its full height in one or more layout passes, and each change of the range
  // gives restoreScroll another try.
  connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &SettingsPage::restoreScroll);
  // Scrolling by hand gives up a restore still waiting for its range.
  connect(m_scroll->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { m_pendingScroll.reset(); });
  // The explicit element type turns the differing holder pointers into one base pointer. The
  // experience holder is left out because nothing on the page is drawn from its state; it only
  // serves guardMcp.
  for (CubitBase* holder : std::initializer_list<CubitBase*>{m_settings, m_mcp, m_update, m_global}) {
    if (holder) connect(holder, &CubitBase::changed, this, &SettingsPage::refresh);
  }
  // Must come last: it uses the navigation entries, the title, the column and the scroll area made
  // above.
  buildSection();
}

// Defined here because destroying the unique_ptr needs the complete Controls type, which this file
// defines.
SettingsPage::~SettingsPage() = default;

void SettingsPage::setParams(Params params) {
  m_params = std::move(params);
  // With the same section the card is kept, and typed text and scroll position with it. New
  // callbacks still take effect, because the buttons read them from `m_params` when pressed.
  if (m_built != m_params.section) buildSection();
}

QString SettingsPage::sectionLabel(SettingsSectionBo section) {
  switch (section) {
    case SettingsSectionBo::general:
      return QStringLiteral("General");
    case SettingsSectionBo::appearance:
      return QStringLiteral("Apariencia");
    case SettingsSectionBo::data:
      return QStringLiteral("Datos");
    case SettingsSectionBo::mcp:
      return QStringLiteral("MCP");
    case SettingsSectionBo::privacy:
      return QStringLiteral("Privacidad");
    case SettingsSectionBo::about:
      return QStringLiteral("Acerca de");
  }
  return {};
}

// Builds an object in which "mcpServers" holds one named server with its "url", indented by one
// space per level. The replace handler swaps invalid UTF-8 for a substitute character, where the
// default handler would throw.
QString SettingsPage::mcpClientConfiguration(const QString& endpoint) {
  Json configuration;
  configuration["mcpServers"]["quorvanta"]["url"] = endpoint.toStdString();
  return QString::fromStdString(configuration.dump(1, ' ', false, Json::error_handler_t::replace));
}

// Environment and platform are fixed texts; only version, build and time vary. Nothing is read
// from the preferences, the account or the MCP state, and new fields should keep to that, since
// the user pastes this text elsewhere.
QString SettingsPage::diagnosticSummary(const PackageInfo& package, Instant now) {
  Json summary;
  summary["environment"] = "pro";
  summary["version"] = package.version.toStdString();
  summary["build"] = package.buildNumber.toStdString();
  summary["platform"] = "macos";
  summary["timestamp"] = utcTimestampText(now).toStdString();
  return QString::fromUtf8(jsonText(summary));
}

// The preferences and the update check use separate enums. Beta maps to beta, and any other value
// falls back to production.
UpdateChannelBo SettingsPage::updateChannel(const UserPreferencesBo& preferences) {
  return preferences.updateChannel == UpdateChannel::beta ? UpdateChannelBo::beta : UpdateChannelBo::production;
}

// The switches, both number fields and the copy button of the MCP card pass through here. The
// action is handed to runGuardedAction, not run directly, so callers must not count on it having
// run when their detached call returns. Their lambdas hold QPointers for that reason.
Task<void> SettingsPage::guardMcp(std::function<void()> action) {
  co_await runGuardedAction(QPointer<QObject>(this), m_experience, PremiumFeature::enableMcp,
                            QStringLiteral("settings_mcp"), std::move(action));
}

// A missing settings holder counts as locked, which disables the controls that would save. An
// error status does not lock, so the user can try again after a failed save.
bool SettingsPage::locked() const {
  if (!m_settings) return true;
  const SettingsStatus status = m_settings->state().status;
  return status == SettingsStatus::loading || status == SettingsStatus::saving;
}

// Takes the whole preference set, not a single field. Callers start from the holder's current
// preferences and change what they need, or they would reset the rest.
void SettingsPage::save(UserPreferencesBo preferences) {
  if (m_settings) detach(m_settings->update(std::move(preferences)));
}

void SettingsPage::buildSection() {
  // The old section's position is read before its card is removed, because the shrinking range
  // would pull the bar up. On the first call `m_built` is empty and there is nothing to store.
  if (m_built && m_scroll) m_scrollPositions[*m_built] = m_scroll->verticalScrollBar()->value();
  if (m_card) {
    // deleteLater leaves the old card alive until control returns to the event loop. Hiding it and
    // taking it out of the layout keeps it from showing beside the new one.
    m_card->hide();
    m_column->removeWidget(m_card);
    // Later: the press that asked for another section may have come from inside this card.
    m_card->deleteLater();
  }
  // The old pointers would dangle once the card is deleted. An empty Controls lets each builder
  // fill in only its own part.
  m_controls = std::make_unique<Controls>();
  m_built = m_params.section;
  // SettingsSectionEntry has no Q_OBJECT macro, so findChildren can't tell it from its base class.
  // The search asks for the base, and the dynamic_cast picks the entries out.
  for (auto* entry : m_navigation->findChildren<QvPressableWidget*>()) {
    if (auto* sectionEntry = dynamic_cast<SettingsSectionEntry*>(entry))
      sectionEntry->setSelected(entry->objectName() == QStringLiteral("settingsSection_") + settingsSectionName(*m_built));
  }
  m_title->setText(sectionLabel(*m_built));
  switch (*m_built) {
    case SettingsSectionBo::general:
      m_card = buildGeneral();
      break;
    case SettingsSectionBo::appearance:
      m_card = buildAppearance();
      break;
    case SettingsSectionBo::data:
      m_card = buildData();
      break;
    case SettingsSectionBo::mcp:
      m_card = buildMcp();
      break;
    case SettingsSectionBo::privacy:
      m_card = buildPrivacy();
      break;
    case SettingsSectionBo::about:
      m_card = buildAbout();
      break;
  }
  m_card->setObjectName(QStringLiteral("settingsCard_") + settingsSectionName(*m_built));
  m_column->addWidget(m_card);
  // The builders leave most controls empty or disabled. This call gives them their values and
  // handlers before the card is first painted.
  refresh();

  // The new card has its height only once the layout has run: the position is restored when the
  // scroll range has grown to hold it.
  m_pendingScroll = m_scrollPositions.value(*m_built, 0);
  // Tried at once, since a section not visited before has position 0, which fits any range. Larger
  // positions usually wait for rangeChanged.
  restoreScroll();
}

// With 400 pending and a maximum of 250, the bar goes to 250 and 400 stays pending. When the range
// grows to 600, the next call moves to 400 and finishes.
void SettingsPage::restoreScroll() {
  if (!m_pendingScroll) return;
  QScrollBar* bar = m_scroll->verticalScrollBar();
  if (bar->maximum() < *m_pendingScroll) {
    bar->setValue(bar->maximum());
    return;
  }
  bar->setValue(*m_pendingScroll);
  // Once the position is reached it is forgotten, so later changes of the card's height no longer
  // move the view.
  m_pendingScroll.reset();
}

// One slot serves every holder. The four calls at the end are cheap, as each returns at once when
// its section is not on screen, so no caller has to know which holder affects which card.
void SettingsPage::refresh() {
  const std::optional<SettingsState> settings = m_settings ? std::optional(m_settings->state()) : std::nullopt;
  // locked() is also true without a settings holder, but then nothing is in progress, so the bar
  // needs the second condition.
  m_progress->setVisible(locked() && m_settings);
  const std::optional<QString> message = settings ? settings->message : std::nullopt;
  m_message->setText(message.value_or(QString()));
  m_message->setVisible(message.has_value() && !message->isEmpty());
  refreshGeneral();
  refreshMcp();
  refreshPrivacy();
  refreshUpdates();
}

// General section.

QWidget* SettingsPage::buildGeneral() {
  auto* card = new SettingsCard();
  Controls& c = *m_controls;
  // There is one language, so this select gets no handler and is not kept in Controls: no refresh
  // touches it.
  card->addRow(new SettingsRow(
      {.title = QStringLiteral("Idioma"),
       .subtitle = QStringLiteral("Por ahora Quorvanta está disponible en español."),
       .trailing = new QvDropdownSelector<QString>(settingsSelect<QString>(
           {QStringLiteral("es")}, QStringLiteral("es"), [](const QString&) { return QStringLiteral("Español"); }, {},
           true))}));
  // The select and the retry button share one place in the row, and refreshGeneral shows one or
  // the other.
  auto* storefrontControl = new QWidget();
  auto* storefrontStack = new QHBoxLayout(storefrontControl);
  storefrontStack->setContentsMargins(0, 0, 0, 0);
  c.storefront = new QvDropdownSelector<QString>(
      settingsSelect<QString>({}, std::nullopt, [](const QString& code) { return code; }, {}, true), storefrontControl);
  c.storefront->setObjectName(QStringLiteral("settingsStorefront"));
  c.storefrontRetry = settingsButton(QStringLiteral("settingsStorefrontRetry"), QStringLiteral("Reintentar mercados"),
                                     QvButtonTone::secondary, storefrontControl);
  storefrontStack->addWidget(c.storefront);
  storefrontStack->addWidget(c.storefrontRetry);
  c.storefrontRow = new SettingsRow({.title = QStringLiteral("Store por defecto"), .trailing = storefrontControl});
  card->addRow(c.storefrontRow);

  // This and the selects below start without a value and disabled; the buildSection call that made
  // the card ends in a refresh that fills them.
  c.pageSize = new QvDropdownSelector<int>(
      settingsSelect<int>({10, 25, 50, 100, 200}, std::nullopt, [](const int& n) { return QString::number(n); }, {}, true));
  c.pageSize->setObjectName(QStringLiteral("settingsPageSize"));
  card->addRow(new SettingsRow({.title = QStringLiteral("Filas por página"), .trailing = c.pageSize}));
  c.startup = new QvDropdownSelector<StartupBehavior>(settingsSelect<StartupBehavior>(
      {StartupBehavior::lastWorkspace, StartupBehavior::portfolio}, std::nullopt,
      [](const StartupBehavior& behavior) {
        return behavior == StartupBehavior::portfolio ? QStringLiteral("Portfolio") : QStringLiteral("Último espacio");
      },
      {}, true));
  c.startup->setObjectName(QStringLiteral("settingsStartup"));
  card->addRow(new SettingsRow({.title = QStringLiteral("Al iniciar"), .trailing = c.startup}));
  c.channel = new QvDropdownSelector<UpdateChannel>(settingsSelect<UpdateChannel>(
      {UpdateChannel::stable}, UpdateChannel::stable,
      [](const UpdateChannel& channel) {
        return channel == UpdateChannel::beta ? QStringLiteral("Beta") : QStringLiteral("Producción");
      },
      {}, true));
  c.channel->setObjectName(QStringLiteral("settingsChannel"));
  card->addRow(new SettingsRow({.title = QStringLiteral("Canal de actualizaciones"),
                                .subtitle = QStringLiteral("Las versiones Beta son opcionales y nunca realizan downgrade."),
                                .trailing = c.channel}));
  c.automaticChecks = new QvSwitch({});
  c.automaticChecks->setObjectName(QStringLiteral("settingsAutomaticChecks"));
  card->addRow(new SettingsRow({.title = QStringLiteral("Comprobar actualizaciones al iniciar"), .trailing = c.automaticChecks}));
  card->addDivider();
  c.reset = settingsButton(QStringLiteral("settingsReset"), QStringLiteral("Restablecer"), QvButtonTone::secondary, nullptr);
  card->addRow(new SettingsRow({.title = QStringLiteral("Restablecer valores"),
                                .subtitle = QStringLiteral("Vuelve a la configuración recomendada."),
                                .trailing = c.reset}));

  // The catalogue loads the first time the section is shown, once it stands on screen.
  const QPointer<SettingsCubit> settings = m_settings;
  // The card is the context object, so if it is deleted before the event loop gets here, the call
  // is dropped. Only the initial status starts a load: returning to the section does not repeat
  // it, and a failed load waits for the retry button.
  QMetaObject::invokeMethod(
      card,
      [settings] {
        if (settings && settings->state().storefrontsStatus == SettingsStatus::initial)
          detach(settings->loadStorefronts());
      },
      Qt::QueuedConnection);
  return card;
}

void SettingsPage::refreshGeneral() {
  Controls& c = *m_controls;
  if (!c.storefront) return;
  const QPointer<SettingsPage> self(this);
  // Without a holder a default state fills the controls, and locked() keeps them disabled.
  const SettingsState state = m_settings ? m_settings->state() : SettingsState{};
  const UserPreferencesBo& preferences = state.preferences;
  const bool lockedNow = locked();
  // Each choice saves the whole set with the one field changed.
  const auto saving = [self](auto change) {
    // `change` writes one field into a copy of the preferences as they stand when the user
    // chooses, not as they stood at this refresh. A value saved in between is therefore kept.
    return [self, change](const auto& value) {
      if (!self || !self->m_settings) return;
      UserPreferencesBo next = self->m_settings->state().preferences;
      change(next, value);
      self->save(next);
    };
  };

  // Default storefront.
  std::optional<QString> subtitle;
  // Loading wins over an error, so the message of a failed attempt disappears while the retry
  // runs.
  if (state.storefrontsStatus == SettingsStatus::loading) {
    subtitle = QStringLiteral("Cargando mercados disponibles…");
  } else if (state.storefrontsError) {
    subtitle = state.storefrontsError->message();
  }
  c.storefrontRow->setSubtitle(subtitle);
  const bool failed = state.storefrontsStatus == SettingsStatus::error;
  c.storefrontRetry->setVisible(failed);
  c.storefront->setVisible(!failed);
  // The action is set on each refresh, but the button can only be seen after a failed load.
  setSettingsButtonAction(c.storefrontRetry, [self] {
    if (self && self->m_settings) detach(self->m_settings->loadStorefronts());
  });
  std::vector<QString> codes;
  QMap<QString, QString> labels;
  for (const CatalogStorefrontBo& storefront : state.storefronts) {
    codes.push_back(storefront.code);
    labels.insert(storefront.code, settingsStorefrontLabel(storefront));
  }
  // A saved store that the catalogue does not list shows as no selection with the placeholder. The
  // saved preference itself is not touched until the user picks another.
  const bool offered = std::find(codes.begin(), codes.end(), preferences.defaultStorefront) != codes.end();
  const bool storefrontEnabled = !lockedNow && state.storefrontsStatus == SettingsStatus::loaded && !codes.empty();
  // The label function owns a copy of the map, since `labels` ends with this method. A code
  // missing from the map is shown as the code itself.
  c.storefront->setParams(settingsSelect<QString>(
      codes, offered ? std::optional(preferences.defaultStorefront) : std::nullopt,
      [labels](const QString& code) { return labels.value(code, code); },
      saving([](UserPreferencesBo& next, const QString& code) { next.defaultStorefront = code; }), !storefrontEnabled));

  c.pageSize->setParams(settingsSelect<int>(
      {10, 25, 50, 100, 200}, preferences.pageSize, [](const int& n) { return QString::number(n); },
      saving([](UserPreferencesBo& next, const int& size) { next.pageSize = size; }), lockedNow));

  // Starts from the existing params, so the two options and their label function from buildGeneral
  // stay, and only value, handler and disabled flag change.
  auto startup = c.startup->params();
  startup.value = preferences.startupBehavior;
  startup.onChanged = saving([](UserPreferencesBo& next, const StartupBehavior& behavior) { next.startupBehavior = behavior; });
  startup.disabled = lockedNow;
  c.startup->setParams(std::move(startup));

  // Beta is offered only after a check that found the user eligible.
  const UpdateState update = m_update ? m_update->state() : UpdateState{};
  // Without an update holder or before a check has answered, `check` is empty and beta is not
  // offered.
  const bool eligible = update.check && update.check->betaEligible;
  auto channel = c.channel->params();
  channel.values = eligible ? std::vector{UpdateChannel::stable, UpdateChannel::beta} : std::vector{UpdateChannel::stable};
  // If beta is saved but not offered, the select shows stable, because the value must be among the
  // options. This affects the display only; the preference keeps its value.
  channel.value = eligible ? preferences.updateChannel : UpdateChannel::stable;
  channel.disabled = lockedNow;
  channel.onChanged = [self](const UpdateChannel& chosen) {
    // Copies: saving refreshes the page, which replaces this handler.
    const QPointer<SettingsPage> page = self;
    const UpdateChannel picked = chosen;
    if (!page || !page->m_settings) return;
    const QPointer<UpdateCubit> update = page->m_update;
    UserPreferencesBo next = page->m_settings->state().preferences;
    next.updateChannel = picked;
    page->save(next);
    // The check gets the picked channel directly instead of reading it back from the preferences,
    // because the detached save may not have stored it yet.
    if (update) detach(update->check(picked == UpdateChannel::beta ? UpdateChannelBo::beta : UpdateChannelBo::production));
  };
  c.channel->setParams(std::move(channel));

  // The handler reads the preferences again when toggled and changes one field through copyWith,
  // so it never sends back the copy taken by this refresh.
  c.automaticChecks->setParams({.value = preferences.automaticUpdateChecks,
                                .enabled = !lockedNow,
                                .onChanged = [self](bool value) {
                                  if (!self || !self->m_settings) return;
                                  self->save(self->m_settings->state().preferences.copyWith({.automaticUpdateChecks = value}));
                                }});
  // Reset is locked with the other controls, so it can't start while the settings are loading or
  // saving.
  setSettingsButtonAction(
      c.reset,
      [self] {
        if (self && self->m_settings) detach(self->m_settings->reset());
      },
      !lockedNow);
}

// Appearance and data sections.

QWidget* SettingsPage::buildAppearance() {
  auto* card = new SettingsCard();
  // A single option with no handler, so the select stays disabled. It has no field in Controls and
  // no refresh method.
  auto* theme = new QvDropdownSelector<QString>(settingsSelect<QString>(
      {QStringLiteral("system")}, QStringLiteral("system"), [](const QString&) { return QStringLiteral("Sistema"); }, {},
      true));
  theme->setObjectName(QStringLiteral("settingsTheme"));
  card->addRow(new SettingsRow({.title = QStringLiteral("Tema"),
                                .subtitle = QStringLiteral("El tema oscuro aparecerá cuando haya sido validado visualmente."),
                                .trailing = theme}));
  return card;
}

QWidget* SettingsPage::buildData() {
  auto* card = new SettingsCard();
  auto* manage = settingsButton(QStringLiteral("settingsManageData"), QStringLiteral("Gestionar datos"),
                                QvButtonTone::primary, nullptr);
  // An empty action together with enabled = false: the button is drawn but does nothing.
  setSettingsButtonAction(manage, {}, false);
  card->addRow(new SettingsRow(
      {.title = QStringLiteral("Importar, exportar y backups"),
       .subtitle = QStringLiteral("La importación y exportación estarán disponibles en una próxima versión."),
       .leading = new QvGlyph({.icon = QvIcon::shield, .size = 22, .color = tokens::secondaryText}),
       .trailing = manage}));
  return card;
}

// MCP section.

QWidget* SettingsPage::buildMcp() {
  // This section's card is a plain widget, because the error notice stands above the framed rows
  // and not inside them.
  auto* card = new QWidget();
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSettingsPageGap);
  Controls& c = *m_controls;
  c.mcpError = settingsNotice(QStringLiteral("settingsMcpError"), tokens::danger, card);
  column->addWidget(c.mcpError);
  auto* rows = new SettingsCard(card);
  column->addWidget(rows);

  const QPointer<SettingsPage> self(this);
  c.mcpEnabled = new QvSwitch({});
  c.mcpEnabled->setObjectName(QStringLiteral("settingsMcpEnabled"));
  c.mcpServerRow = new SettingsRow({.title = QStringLiteral("Servidor MCP local"), .trailing = c.mcpEnabled});
  rows->addRow(c.mcpServerRow);
  c.port = settingsNumberField(QStringLiteral("settingsMcpPort"), nullptr);
  // Only Return submits. A number typed and then left is not sent, and it stays in the field until
  // the configured value changes or the card is rebuilt.
  connect(c.port, &QLineEdit::returnPressed, this, &SettingsPage::submitPort);
  rows->addRow(new SettingsRow({.title = QStringLiteral("Puerto"), .trailing = c.port}));
  c.startWithApp = new QvSwitch({});
  c.startWithApp->setObjectName(QStringLiteral("settingsMcpStartWithApp"));
  rows->addRow(new SettingsRow({.title = QStringLiteral("Iniciar con Quorvanta"), .trailing = c.startWithApp}));
  c.requestLimit = settingsNumberField(QStringLiteral("settingsMcpRequestLimit"), nullptr);
  connect(c.requestLimit, &QLineEdit::returnPressed, this, &SettingsPage::submitRequestLimit);
  rows->addRow(new SettingsRow({.title = QStringLiteral("Límite de solicitudes"),
                                .subtitle = QStringLiteral("Entre 10 y 600 solicitudes por minuto."),
                                .trailing = c.requestLimit}));
  c.diagnosticsRow = new SettingsRow({.title = QStringLiteral("Diagnóstico local")});
  c.diagnosticsRow->setObjectName(QStringLiteral("settingsMcpDiagnostics"));
  rows->addRow(c.diagnosticsRow);
  c.copyMcp = settingsButton(QStringLiteral("settingsMcpCopy"), QStringLiteral("Copiar config"), QvButtonTone::secondary,
                             nullptr, QvIcon::copy);
  // The outer test covers the press, and the inner one covers the guard, which may finish after
  // the page is gone.
  setSettingsButtonAction(c.copyMcp, [self] {
    if (self) detach(self->guardMcp([self] { if (self) self->copyMcp(); }));
  });
  // The endpoint row carries the copy button, so the address shown and the configuration copied
  // both come from the MCP configuration.
  c.endpointRow = new SettingsRow({.title = QStringLiteral("Endpoint"), .trailing = c.copyMcp});
  rows->addRow(c.endpointRow);
  auto* documentation = settingsButton(QStringLiteral("settingsMcpDocumentation"), QStringLiteral("Ver documentación"),
                                       QvButtonTone::ghost, nullptr);
  setSettingsButtonAction(documentation, [self] {
    if (self && self->m_params.onOpenDocumentation) self->m_params.onOpenDocumentation();
  });
  rows->addRow(new SettingsRow({.title = QStringLiteral("Clientes compatibles"),
                                .subtitle = QStringLiteral("Usa Streamable HTTP y configura la URL local mostrada arriba."),
                                .trailing = documentation}));
  return card;
}

void SettingsPage::refreshMcp() {
  Controls& c = *m_controls;
  if (!c.mcpEnabled) return;
  const QPointer<SettingsPage> self(this);
  const QPointer<McpCubit> mcp = m_mcp;
  // Without the holder a default state is shown: the switches and both fields are disabled, but
  // the endpoint row still shows the default address.
  const McpState state = mcp ? mcp->state() : McpState{};
  const bool running = state.running();

  c.mcpError->setText(state.error ? state.error->message() : QString());
  c.mcpError->setVisible(state.error.has_value());
  // While running, the endpoint reported in the state wins; the one derived from the configuration
  // is used only when none was reported.
  c.mcpServerRow->setSubtitle(running ? QStringLiteral("Activo en ") + state.endpoint.value_or(state.configuration.endpoint())
                                      : QStringLiteral("Deshabilitado por defecto y limitado a localhost."));
  // The switch shows the configuration, not whether the server runs, which the row's subtitle
  // tells. The two can differ, for example when the server is enabled but has failed to start.
  c.mcpEnabled->setParams(
      {.value = state.configuration.enabled,
       .enabled = bool(mcp),
       .onChanged = [self, mcp](bool value) {
         // The inner action holds only the cubit, so once the guard lets it run, it does not need
         // the page any more.
         if (self) detach(self->guardMcp([mcp, value] { if (mcp) detach(mcp->setEnabled(value)); }));
       }});
  c.startWithApp->setParams(
      {.value = state.configuration.startWithApp,
       .enabled = bool(mcp),
       .onChanged = [self, mcp](bool value) {
         if (self) detach(self->guardMcp([mcp, value] { if (mcp) detach(mcp->setStartWithApp(value)); }));
       }});

  // Suppose 8080 is configured and the user is typing 9000 when a new request count triggers a
  // refresh. The configured port still equals `shownPort`, so the typing is left alone.
  if (c.shownPort != state.configuration.port) {
    c.shownPort = state.configuration.port;
    c.port->setText(QString::number(state.configuration.port));
  }
  // The port can be edited only while the server is stopped. The request limit below stays
  // editable while it runs.
  c.port->setEnabled(bool(mcp) && !running);
  if (c.shownLimit != state.configuration.requestsPerMinute) {
    c.shownLimit = state.configuration.requestsPerMinute;
    c.requestLimit->setText(QString::number(state.configuration.requestsPerMinute));
  }
  c.requestLimit->setEnabled(bool(mcp));

  // The counters appear only while the server runs; the text is set in any case, so it is ready
  // when the row shows.
  c.diagnosticsRow->setVisible(running);
  c.diagnosticsRow->setSubtitle(QStringLiteral("%1 solicitudes · %2 rechazadas · %3 activas · %4 operaciones auditadas")
                                    .arg(state.diagnostics.totalRequests)
                                    .arg(state.diagnostics.rejectedRequests)
                                    .arg(state.diagnostics.activeRequests)
                                    .arg(state.auditCount));
  c.endpointRow->setSubtitle(state.configuration.endpoint());
}

// With 8080 configured and 9000 typed, `port` is 9000 and the field returns to 8080. When the
// stored port becomes 9000 it differs from `shownPort`, and refreshMcp writes 9000. If the port is
// refused or the guard stops the action, the field already shows the right value.
void SettingsPage::submitPort() {
  Controls& c = *m_controls;
  if (!c.port || !m_mcp) return;
  const int current = m_mcp->state().configuration.port;
  // Read before the field is overwritten below. Text that is not a number falls back to the
  // current port, so the call then sends the value already in place.
  const int port = settingsTypedNumber(c.port).value_or(current);
  // The field shows the accepted value again; a stored new one replaces it when it arrives.
  c.port->setText(QString::number(current));
  const QPointer<McpCubit> mcp = m_mcp;
  detach(guardMcp([mcp, port] { if (mcp) detach(mcp->setPort(port)); }));
}

// Follows the same steps as submitPort, with `shownLimit` in the part of `shownPort`. Since the
// limit may be changed while the server runs, the answer can arrive during live traffic.
void SettingsPage::submitRequestLimit() {
  Controls& c = *m_controls;
  if (!c.requestLimit || !m_mcp) return;
  const int current = m_mcp->state().configuration.requestsPerMinute;
  const int limit = settingsTypedNumber(c.requestLimit).value_or(current);
  c.requestLimit->setText(QString::number(current));
  const QPointer<McpCubit> mcp = m_mcp;
  detach(guardMcp([mcp, limit] { if (mcp) detach(mcp->setRequestsPerMinute(limit)); }));
}

void SettingsPage::copyMcp() {
  // Without a holder the default configuration supplies the endpoint, which is also what
  // refreshMcp shows in that case.
  const McpConfigurationBo configuration = m_mcp ? m_mcp->state().configuration : McpConfigurationBo{};
  QApplication::clipboard()->setText(mcpClientConfiguration(configuration.endpoint()));
}

// Privacy section.

QWidget* SettingsPage::buildPrivacy() {
  auto* card = new SettingsCard();
  Controls& c = *m_controls;
  const QPointer<SettingsPage> self(this);
  // Evaluated when a button is pressed, so the dialog gets the address of the account at that
  // time. The profile's address comes first, then the one kept beside it, and an empty string when
  // neither is known.
  const auto email = [self]() -> QString {
    if (!self || !self->m_global) return {};
    const GlobalState& global = self->m_global->state();
    if (!global.profile.email.isEmpty()) return global.profile.email;
    return global.email.value_or(QString());
  };
  auto* passwordLink =
      settingsButton(QStringLiteral("settingsPasswordLink"), QStringLiteral("Enviar enlace"), QvButtonTone::secondary, nullptr);
  // Both account buttons open the same dialog. The flag tells them apart: false here for the
  // password link, true below for a change of email.
  setSettingsButtonAction(passwordLink, [self, email] {
    if (self) detach(showAccountAccess(self, false, email()));
  });
  card->addRow(new SettingsRow({.title = QStringLiteral("Cambiar contraseña"),
                                .subtitle = QStringLiteral("Recibe un enlace de un solo uso por email."),
                                .trailing = passwordLink}));
  auto* changeEmail =
      settingsButton(QStringLiteral("settingsChangeEmail"), QStringLiteral("Cambiar"), QvButtonTone::secondary, nullptr);
  setSettingsButtonAction(changeEmail, [self, email] {
    if (self) detach(showAccountAccess(self, true, email()));
  });
  card->addRow(new SettingsRow({.title = QStringLiteral("Cambiar email"),
                                .subtitle = QStringLiteral("Requiere tu contraseña y verificar el nuevo correo."),
                                .trailing = changeEmail}));
  // The only control of this section that follows a holder, so it is the one kept in Controls and
  // the one refreshPrivacy tests.
  c.telemetry = new QvSwitch({});
  c.telemetry->setObjectName(QStringLiteral("settingsTelemetry"));
  card->addRow(new SettingsRow({.title = QStringLiteral("Telemetría de producto"),
                                .subtitle = QStringLiteral("Nunca incluye emails, notas, keywords, rutas, tokens ni cuerpos HTTP."),
                                .trailing = c.telemetry}));
  auto* copy = settingsButton(QStringLiteral("settingsCopyDiagnostics"), QStringLiteral("Copiar"), QvButtonTone::secondary,
                              nullptr, QvIcon::copy);
  setSettingsButtonAction(copy, [self] {
    if (self) self->copyDiagnostics();
  });
  card->addRow(new SettingsRow({.title = QStringLiteral("Copiar diagnóstico sanitizado"), .trailing = copy}));
  return card;
}

void SettingsPage::refreshPrivacy() {
  Controls& c = *m_controls;
  if (!c.telemetry) return;
  const QPointer<SettingsPage> self(this);
  // Without a settings holder the switch shows off and is disabled, so telemetry never appears to
  // be on when the preference can't be read.
  c.telemetry->setParams({.value = m_settings ? m_settings->state().preferences.telemetryEnabled : false,
                          .enabled = !locked(),
                          .onChanged = [self](bool value) {
                            if (!self || !self->m_settings) return;
                            self->save(self->m_settings->state().preferences.copyWith({.telemetryEnabled = value}));
                          }});
}

void SettingsPage::copyDiagnostics() {
  // If the package information can't be read, version and build are empty in the copied text, but
  // the copy still succeeds.
  const PackageInfo package = runningPackageInfo().value_or(PackageInfo{});
  QApplication::clipboard()->setText(diagnosticSummary(package, systemClock().now()));
}

// About section.

QWidget* SettingsPage::buildAbout() {
  auto* card = new SettingsCard();
  Controls& c = *m_controls;
  const QPointer<SettingsPage> self(this);
  // Read once when the card is built, since the installed version does not change while the app
  // runs. A failed read is told in the row's subtitle.
  const std::optional<PackageInfo> package = runningPackageInfo();
  auto* version = new SettingsRow(
      {.title = QStringLiteral("Quorvanta"),
       .subtitle = package ? QStringLiteral("Versión ") + package->version + QStringLiteral(" · build ") + package->buildNumber
                           : QStringLiteral("No se pudo consultar la versión instalada."),
       .leading = new QvBrand({.size = kSettingsBrandSize, .wordmark = false})});
  version->setObjectName(QStringLiteral("settingsVersion"));
  card->addRow(version);
  // Takes a pointer to a member of Params instead of the callback itself. The callback is looked
  // up on each press, so one replaced through setParams is used without rebuilding the card, and
  // an unset one does nothing.
  const auto link = [&](const char* name, const QString& title, const QString& label, std::function<void()> Params::*callback) {
    auto* button = settingsButton(QString::fromLatin1(name), label, QvButtonTone::ghost, nullptr);
    setSettingsButtonAction(button, [self, callback] {
      if (!self) return;
      if (const auto run = self->m_params.*callback) run();
    });
    card->addRow(new SettingsRow({.title = title, .trailing = button}));
  };
  link("settingsDocumentation", QStringLiteral("Documentación"), QStringLiteral("Abrir"), &Params::onOpenDocumentation);
  link("settingsSupport", QStringLiteral("Soporte"), QStringLiteral("Abrir"), &Params::onOpenSupport);
  link("settingsFeedback", QStringLiteral("Enviar feedback o propuesta"), QStringLiteral("Enviar"), &Params::onSendFeedback);
  auto* licenses = settingsButton(QStringLiteral("settingsLicenses"), QStringLiteral("Ver licencias"), QvButtonTone::ghost, nullptr);
  setSettingsButtonAction(licenses, [self] {
    if (self) self->showLicenses();
  });
  card->addRow(new SettingsRow({.title = QStringLiteral("Licencias de código abierto"), .trailing = licenses}));
  card->addDivider();

  // Progress bar and button share the row's trailing place; refreshUpdates shows exactly one of
  // them.
  auto* control = new QWidget();
  auto* controlRow = new QHBoxLayout(control);
  controlRow->setContentsMargins(0, 0, 0, 0);
  c.updateProgress = new QvProgressBar({}, control);
  c.updateProgress->setObjectName(QStringLiteral("settingsUpdateProgress"));
  c.updateProgress->setFixedWidth(kUpdateProgressWidth);
  c.updateAction = settingsButton(QStringLiteral("settingsUpdateAction"), QString(), QvButtonTone::secondary, control);
  controlRow->addWidget(c.updateProgress);
  controlRow->addWidget(c.updateAction);
  c.updateRow = new SettingsRow({.title = QStringLiteral("Actualizaciones"), .trailing = control});
  c.updateRow->setObjectName(QStringLiteral("settingsUpdates"));
  card->addRow(c.updateRow);
  // Stands below the row as a way out when an update fails; refreshUpdates hides it in every other
  // status.
  c.updateFallback = settingsButton(QStringLiteral("settingsUpdateFallback"), QStringLiteral("Abrir página de descarga"),
                                    QvButtonTone::ghost, card);
  setSettingsButtonAction(c.updateFallback, [self] {
    if (self && self->m_update) detach(self->m_update->fallback());
  });
  card->addRow(c.updateFallback, Qt::AlignRight);
  return card;
}

void SettingsPage::refreshUpdates() {
  Controls& c = *m_controls;
  if (!c.updateRow) return;
  const QPointer<SettingsPage> self(this);
  const UpdateState state = m_update ? m_update->state() : UpdateState{};
  // `release` may point into the local copy `state`, so it must not be captured by the handlers
  // below, which run after this method has returned.
  const UpdateManifestBo* release = state.manifest();
  std::optional<QString> subtitle;
  // An error takes precedence over the release notes. With neither, the subtitle is cleared, so a
  // text from an earlier status does not linger.
  if (state.error) {
    subtitle = state.error->message();
  } else if (release && !release->releaseNotes.isEmpty()) {
    subtitle = release->releaseNotes;
  }
  c.updateRow->setSubtitle(subtitle);

  // Reads the preferences when pressed, so a channel chosen after this refresh is the one checked.
  // Without a settings holder the default preferences decide.
  const auto check = [self] {
    if (!self || !self->m_update) return;
    const UserPreferencesBo preferences = self->m_settings ? self->m_settings->state().preferences : UserPreferencesBo{};
    detach(self->m_update->check(updateChannel(preferences)));
  };
  // These defaults describe a row ready for a new check. The cases below change only what differs:
  // upToDate and failed replace just the title, so the button still offers another check.
  QString title = QStringLiteral("Actualizaciones");
  std::optional<QvProgressBar::Params> progress;
  QString action = QStringLiteral("Comprobar");
  QvButtonTone tone = QvButtonTone::secondary;
  std::function<void()> run = check;
  // An unlisted status keeps the defaults, so the row always has a title and either a bar or a
  // button.
  switch (state.status) {
    case UpdateStatus::checking:
      title = QStringLiteral("Comprobando actualizaciones…");
      progress = QvProgressBar::Params{};
      break;
    case UpdateStatus::upToDate:
      title = QStringLiteral("Quorvanta está actualizado");
      break;
    // Optional and required updates look the same here, and for both the button starts the
    // download. A missing manifest leaves the version out of the title.
    case UpdateStatus::optionalAvailable:
    case UpdateStatus::required:
      title = QStringLiteral("Nueva versión ") + (release ? release->version : QString());
      action = QStringLiteral("Descargar");
      tone = QvButtonTone::primary;
      run = [self] {
        if (self && self->m_update) detach(self->m_update->download());
      };
      break;
    // The downloaded update is installed only on this second press; downloading does not lead
    // straight into an install.
    case UpdateStatus::readyToInstall:
      title = QStringLiteral("Actualización lista para instalar");
      action = QStringLiteral("Instalar y reiniciar");
      tone = QvButtonTone::primary;
      run = [self] {
        if (self && self->m_update) detach(self->m_update->install());
      };
      break;
    case UpdateStatus::downloading:
      title = QStringLiteral("Descargando actualización");
      // Downloading is the one status that passes a progress value. Checking and verifying give
      // the bar default params, as they have no amount to show.
      progress = QvProgressBar::Params{.value = state.progress};
      break;
    case UpdateStatus::verifying:
      title = QStringLiteral("Verificando actualización");
      progress = QvProgressBar::Params{};
      break;
    case UpdateStatus::failed:
      title = QStringLiteral("No se pudo completar la actualización");
      break;
    default:
      break;
  }
  c.updateRow->setTitle(title);
  c.updateProgress->setVisible(progress.has_value());
  if (progress) c.updateProgress->setParams(*progress);
  // The button is hidden while a bar shows, so a second check, download or install can't be
  // started from here during a running one.
  c.updateAction->setVisible(!progress.has_value());
  QvButton::Params button = c.updateAction->params();
  button.label = action;
  button.tone = tone;
  // Without an update holder the button stays visible but disabled and has no handler, since none
  // of the actions could run.
  button.onPressed = m_update ? run : std::function<void()>();
  button.enabled = bool(m_update);
  c.updateAction->setParams(std::move(button));
  // Only a failure brings up the download page button, beside the offer to check again.
  c.updateFallback->setVisible(state.status == UpdateStatus::failed);
}

void SettingsPage::showLicenses() {
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Licencias de código abierto"),
                              QStringLiteral("Quorvanta usa estas bibliotecas de código abierto:"), QMessageBox::Close,
                              this);
  box->setObjectName(QStringLiteral("settingsLicensesDialog"));
  // Plain text keeps the message from being read as markup.
  box->setTextFormat(Qt::PlainText);
  box->setInformativeText(QStringLiteral("Qt 6 — LGPL 3.0\nQCoro — MIT\nnlohmann/json — MIT\nOpenSSL 3 — Apache 2.0\n"
                                         "qpdf — Apache 2.0\nQtKeychain — BSD 3-Clause"));
  // open() returns at once instead of blocking like exec(), so the box must live on the heap and
  // delete itself when closed. As a child of the page, it also goes if the page is destroyed
  // first.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace qv
