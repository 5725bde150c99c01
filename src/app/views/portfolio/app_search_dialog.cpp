// Input, result area, rows, footer and opening of the app search dialog.
#include "views/portfolio/app_search_dialog.h"

#include "core/format_error.h"
#include "core/task.h"
#include "l10n/app_localizations_context.h"
#include "services/images/artwork_loader.h"
#include "services/portfolio/app_search_query.h"
#include "state/experience/experience_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/research/app_context_cubit.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_pagination.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"
#include "views/portfolio/app_search_history_menu.h"
#include "views/portfolio/app_search_sheet.h"
#include "views/portfolio/app_search_skeleton.h"
#include "views/portfolio/app_search_storefronts.h"
#include "views/portfolio/search_result_row.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace qv {

namespace {

// Keeps one widget tree in step with three state holders and a few choices of its own. User input
// changes the dialog's fields and, for a search, calls the portfolio holder; each holder's change
// signal leads back to render(), which redraws selects, notice, result area and footer from the
// latest state. Rows are widgets kept by search key across renders, so a refresh updates them in
// place. Opening has a fixed order: the holders are provided on a scope widget, the sheet is shown
// with it, and then the dialog is built inside, because its constructor looks the holders up
// through its parent.
const QString kAppSearchHistoryNotice =
    QStringLiteral("El mercado del historial no está disponible. Selecciona un mercado para buscar.");
constexpr int kAppSearchFieldHeight = 40;

// The result area's pages.
enum AppSearchResultPage { appSearchMessagePage = 0, appSearchSkeletonPage = 1, appSearchListPage = 2 };

QString appSearchModeLabel(AppSearchMode mode) {
  switch (mode) {
    case AppSearchMode::automatic: return QStringLiteral("Automático");
    case AppSearchMode::keyword: return QStringLiteral("Palabra clave");
    case AppSearchMode::developer: return QStringLiteral("Desarrollador");
    case AppSearchMode::url: return QStringLiteral("URL");
    case AppSearchMode::id: return QStringLiteral("ID de Apple");
  }
  // Reached just for a value outside the enumerators above, since each case returns. With no
  // default branch, a compiler that checks switches can report a newly added mode that has no
  // label.
  return {};
}

// Matches by search key, the same identity the row widgets are stored under, so a result that was
// reloaded with other details still counts as the same app.
bool appSearchShows(const PortfolioState& state, const QString& key) {
  return std::any_of(state.searchResults.cbegin(), state.searchResults.cend(),
                     [&](const AppSearchResultBo& row) { return row.searchKey() == key; });
}

bool appSearchTracks(const PortfolioState& state, const AppSearchResultBo& result) {
  // Without this test a result with no store id would equal a tracked item that has none either,
  // and would be shown as already in the portfolio.
  if (!result.storeAppId) return false;
  return std::any_of(state.overview.items.cbegin(), state.overview.items.cend(), [&](const PortfolioItemBo& item) {
    return item.type == PortfolioItemType::tracked && item.storeAppId == result.storeAppId;
  });
}

// Asked just for a non-empty target: an empty one means no folder, which needs no lookup and
// cannot disappear.
bool appSearchHasFolder(const PortfolioState& state, const QString& uuid) {
  return std::any_of(state.overview.folders.cbegin(), state.overview.folders.cend(),
                     [&](const PortfolioFolderBo& folder) { return folder.uuid == uuid; });
}

// The rounded box of the search field: a search icon, the input and the history button.
class AppSearchFieldBox final : public QWidget {
 public:
  // The fixed height also settles where the icon is painted: (40 - 18) / 2 = 11 pixels from the
  // top.
  explicit AppSearchFieldBox(QWidget* parent) : QWidget(parent) { setFixedHeight(kAppSearchFieldHeight); }

  // The box does not take the focus itself, the input inside it does, so the dialog passes the
  // state on and the border is repainted from it.
  void setFocused(bool focused) {
    m_focused = focused;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // As the theme draws a text field.
    paintQvRoundedBox(painter, QRectF(rect()), tokens::radiusMedium, tokens::white,
                      m_focused ? tokens::focus : tokens::border, m_focused ? 2 : 1);
    // The icon is painted, not laid out, and covers x 12 to 30. The layout set in
    // buildSearchField() starts at 40 to keep the text clear of it; change the two together.
    paintQvIcon(painter, QvIcon::search, QRectF(12, (height() - 18) / 2.0, 18, 18), tokens::secondaryText);
  }

 private:
  bool m_focused = false;
};

// The demo mode's notice box.
class AppSearchDemoNotice final : public QWidget {
 public:
  explicit AppSearchDemoNotice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("app-search-demo-notice"));
    QLabel* text = createQvTextLabel(tokens::bodySmall, tokens::text, this);
    text->setText(QStringLiteral("En Demo solo buscamos entre las apps incluidas en la demostración."));
    text->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    // The left margin of 40 leaves room for the icon painted at x 12 to 30, with a gap of 10
    // before the text.
    layout->setContentsMargins(40, 10, 12, 10);
    layout->addWidget(text, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintQvRoundedBox(painter, QRectF(rect()), tokens::radiusMedium, tokens::selectedFill);
    // Centred on the current height, which grows when the text wraps; dividing by 2.0 keeps the
    // half pixel of an odd remainder.
    paintQvIcon(painter, QvIcon::info, QRectF(12, (height() - 18) / 2.0, 18, 18), tokens::info);
  }
};

}  // namespace

AppSearchDialog::AppSearchDialog(Params params, QWidget* parent)
    : QWidget(parent),
      m_params(std::move(params)),
      m_portfolio(&read<PortfolioCubit>(parent)),
      m_appContext(&read<AppContextCubit>(parent)),
      m_experience(&read<ExperienceCubit>(parent)) {
  setObjectName(QStringLiteral("app-search-dialog"));
  // The opening values: a search already in the panel (a pick from the top bar's history) brings
  // its mode and market, chosen; otherwise the active market, or "us".
  const PortfolioState& state = m_portfolio->state();
  if (!state.searchQuery.isEmpty()) {
    // Counting this market as chosen keeps runSearch() from replacing it when the user later types
    // a store link that names another country.
    m_mode = state.searchMode;
    m_storefront = state.searchStorefront;
    m_storefrontChosen = true;
  } else if (const std::optional<MarketContextBo>& active = m_appContext->state().active) {
    m_storefront = active->storefront;
  }
  // Has to follow the choice above, as it checks the result of it, and come before render(), which
  // shows the notice it may leave.
  keepStorefrontInCatalogue();
  build();
  // Needs the input made by build(). QLineEdit emits textEdited for the user's edits but not for
  // setText(), so filling in the running search does not start it again.
  m_input->setText(state.searchQuery);

  // With the dialog as context object, Qt drops these connections when it is destroyed, so a
  // holder that lives longer does not call into it. The first render() is made by hand below,
  // since connecting emits nothing.
  connect(m_portfolio, &CubitBase::changed, this, [this] { render(); });
  connect(m_appContext, &CubitBase::changed, this, [this] { render(); });
  connect(m_experience, &CubitBase::changed, this, [this] { render(); });
  render();
}

void AppSearchDialog::build() {
  QLabel* title = createQvTextLabel(tokens::titleMedium, QStringLiteral("Buscar en App Store"), this);
  title->setObjectName(QStringLiteral("app-search-title"));
  m_close = new QvIconButton({.icon = QvIcon::close,
                              .tooltip = QStringLiteral("Cerrar"),
                              .onPressed =
                                  [this] {
                                    // Runs from a local copy: closing may destroy the dialog and
                                    // with it m_params, and the function has to outlive its own
                                    // call.
                                    if (const auto onClose = m_params.onClose) onClose();
                                  }},
                             this);
  m_close->setObjectName(QStringLiteral("app-search-close"));
  auto* titleRow = new QHBoxLayout();
  titleRow->addWidget(title, 1);
  titleRow->addWidget(m_close);

  m_demoNotice = new AppSearchDemoNotice(this);
  m_noticeLabel = createQvTextLabel(tokens::bodySmall, tokens::secondaryText, this);
  m_noticeLabel->setObjectName(QStringLiteral("app-search-notice"));
  m_noticeLabel->setWordWrap(true);

  m_results = new QStackedWidget(this);
  m_results->setObjectName(QStringLiteral("app-search-results"));
  m_message = new SearchMessage({.icon = QvIcon::search, .text = {}}, m_results);
  m_skeleton = new AppSearchSkeleton(m_results);
  const QvScrollList list = createQvScrollList(Qt::Vertical, 8, m_results);
  list.area->setObjectName(QStringLiteral("app-search-result-list"));
  m_list = list.content;
  m_listLayout = list.layout;
  // Inserted in rising order so that each page lands on the index its enumerator names;
  // renderResults() switches pages by those numbers alone. Inserting list, skeleton, message
  // instead would end as message, list, skeleton.
  m_results->insertWidget(appSearchMessagePage, m_message);
  m_results->insertWidget(appSearchSkeletonPage, m_skeleton);
  m_results->insertWidget(appSearchListPage, list.area);
  // The result area takes the height the rest leaves; the list scrolls inside it. Were the
  // skeleton's or the message's height its minimum, a notice or a wrapped error line would push
  // the footer below the sheet's bottom edge in a laptop window.
  m_results->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addLayout(titleRow);
  column->addWidget(m_demoNotice);
  column->addWidget(buildSearchField());
  column->addWidget(buildSelects());
  column->addWidget(m_noticeLabel);
  column->addWidget(new QvDivider({}, this));
  // The one stretch factor in the column: spare height goes to the results, while the notices and
  // the footer keep the height they ask for.
  column->addWidget(m_results, 1);
  column->addWidget(new QvDivider({}, this));
  column->addWidget(buildFooter());
}

QWidget* AppSearchDialog::buildSearchField() {
  auto* box = new AppSearchFieldBox(this);
  box->setObjectName(QStringLiteral("app-search-field"));
  m_input = new QLineEdit(box);
  m_input->setObjectName(QStringLiteral("app-search-input"));
  m_input->setFrame(false);
  m_input->setPlaceholderText(QStringLiteral("Nombre, desarrollador, URL o ID de Apple"));
  m_input->setAccessibleName(QStringLiteral("Buscar en App Store"));
  // The box draws the field; the input inside it draws only its text.
  m_input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
  // A pick is reported back without any data; adoptPickedSearch() reads the search from the
  // portfolio state instead.
  m_history = new AppSearchHistoryMenu({.portfolio = m_portfolio,
                                        .appContext = m_appContext,
                                        .onPicked = [this] { adoptPickedSearch(); }},
                                       box);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(40, 0, 6, 0);
  layout->setSpacing(4);
  layout->addWidget(m_input, 1);
  layout->addWidget(m_history);
  // Only what the user types starts a search; text put in place by the dialog does not.
  connect(m_input, &QLineEdit::textEdited, this, [this] { runSearch(); });
  // The signal is application-wide and fires for every focus move, so the handler asks the input
  // itself rather than comparing the two widgets it is given. Using the box as context ends the
  // connection together with the box it paints.
  connect(qApp, &QApplication::focusChanged, box, [this, box] { box->setFocused(m_input->hasFocus()); });
  return box;
}

QWidget* AppSearchDialog::buildSelects() {
  auto* row = new QWidget(this);
  std::vector<AppSearchMode> modes(kAppSearchModes.begin(), kAppSearchModes.end());
  // No change handler is given here: renderSelects() installs it along with the current value, and
  // the constructor's closing render() does so before the user can touch the select.
  m_modeSelect = new QvDropdownSelector<AppSearchMode>(
      {.values = modes, .value = m_mode, .labelOf = appSearchModeLabel, .fieldLabel = QStringLiteral("Buscar por"),
       .expand = true},
      row);
  m_modeSelect->setObjectName(QStringLiteral("app-search-mode"));
  // Starts without values, as the markets come from the app context and can change later;
  // renderSelects() fills them in on each render.
  m_storefrontSelect = new QvDropdownSelector<QString>(
      {.values = {}, .labelOf = [](const QString& code) { return code.toUpper(); },
       .fieldLabel = QStringLiteral("País"), .expand = true},
      row);
  m_storefrontSelect->setObjectName(QStringLiteral("app-search-storefront"));
  // One platform only: the select shows it and offers no choice.
  m_platformSelect = new QvDropdownSelector<QString>(
      {.values = {QStringLiteral("ios")},
       .value = QStringLiteral("ios"),
       .labelOf = [](const QString&) { return QStringLiteral("iOS / App Store"); },
       .fieldLabel = QStringLiteral("Plataforma"),
       .expand = true},
      row);
  m_platformSelect->setObjectName(QStringLiteral("app-search-platform"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(m_modeSelect, 1);
  layout->addWidget(m_storefrontSelect, 1);
  layout->addWidget(m_platformSelect, 1);
  return row;
}

QWidget* AppSearchDialog::buildFooter() {
  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("app-search-footer"));
  m_ordering = new QvButton({.label = QStringLiteral("Aplicar orden actualizado"),
                             .tone = QvButtonTone::ghost,
                             .size = QvButtonSize::small,
                             .variant = QvButtonVariant::text,
                             .onPressed =
                                 [this] {
                                   // Tests the pointer at press time, since the holder is not
                                   // owned by the dialog and may be gone by then.
                                   if (m_portfolio) m_portfolio->applySearchOrdering();
                                 }},
                            footer);
  m_ordering->setObjectName(QStringLiteral("app-search-apply-ordering"));
  m_statusSpinner = new QvActivityIndicator(14, 0, footer);
  m_status = createQvTextLabel(tokens::bodySmall, footer);
  m_status->setObjectName(QStringLiteral("app-search-status"));
  m_error = createQvTextLabel(tokens::bodySmall, tokens::danger, footer);
  m_error->setObjectName(QStringLiteral("app-search-error"));
  m_error->setWordWrap(true);
  m_retry = new QvButton({.label = QStringLiteral("Reintentar"),
                          .tone = QvButtonTone::secondary,
                          .size = QvButtonSize::small,
                          .variant = QvButtonVariant::text,
                          .onPressed =
                              [this] {
                                // The task is detached: its outcome arrives through the holder's
                                // change signal and render(), not through a result awaited here.
                                if (m_portfolio) detach(m_portfolio->retrySearchRefresh());
                              }},
                         footer);
  m_retry->setObjectName(QStringLiteral("app-search-retry"));

  m_pager = new QWidget(footer);
  m_pager->setObjectName(QStringLiteral("app-search-pager"));
  // Both pager buttons share this maker and differ in label and step. The page is computed from
  // the state at the moment of the press, so a button does not have to be rebuilt when the page
  // changes.
  const auto pageButton = [this](const QString& label, int step) {
    return new QvButton({.label = label,
                         .tone = QvButtonTone::ghost,
                         .size = QvButtonSize::small,
                         .variant = QvButtonVariant::text,
                         .onPressed =
                             [this, step] {
                               if (m_portfolio) detach(m_portfolio->changeSearchPage(m_portfolio->state().searchPage + step));
                             }},
                        m_pager);
  };
  m_previous = pageButton(QStringLiteral("Anterior"), -1);
  m_previous->setObjectName(QStringLiteral("app-search-previous"));
  m_next = pageButton(QStringLiteral("Siguiente"), +1);
  m_next->setObjectName(QStringLiteral("app-search-next"));
  m_pagerLabel = createQvTextLabel(tokens::bodySmall, m_pager);
  m_pagerLabel->setObjectName(QStringLiteral("app-search-page"));
  auto* pagerLayout = new QHBoxLayout(m_pager);
  pagerLayout->setContentsMargins(0, 0, 0, 0);
  pagerLayout->setSpacing(8);
  pagerLayout->addWidget(m_previous);
  pagerLayout->addWidget(m_pagerLabel);
  pagerLayout->addWidget(m_next);

  // The state of the search and the pages on one line; a failure and its retry under it.
  auto* status = new QHBoxLayout();
  status->setSpacing(10);
  status->addWidget(m_ordering);
  status->addWidget(m_statusSpinner);
  status->addWidget(m_status);
  status->addStretch(1);
  status->addWidget(m_pager);
  auto* failure = new QHBoxLayout();
  failure->setSpacing(10);
  failure->addWidget(m_error, 1);
  failure->addWidget(m_retry, 0, Qt::AlignVCenter);
  auto* layout = new QVBoxLayout(footer);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addLayout(status);
  layout->addLayout(failure);
  // Most parts of the footer are hidden in some state. The minimum keeps its strip from collapsing
  // when they all are, which would make the result area jump as a search starts.
  footer->setMinimumHeight(32);
  return footer;
}

// ---- input

void AppSearchDialog::keepStorefrontInCatalogue() {
  const QList<CatalogStorefrontBo>& catalogue = m_appContext->state().storefronts;
  // An empty catalogue says nothing about which markets exist, so the current one is kept then.
  // The same test makes front() below valid.
  if (catalogue.isEmpty() || storefrontCatalogueHolds(catalogue, m_storefront)) return;
  m_storefront = catalogue.front().code;
  m_notice = kAppSearchHistoryNotice;
}

void AppSearchDialog::runSearch() {
  // A closed holder can still be pointed to, so both conditions are checked before a search is
  // handed over.
  if (!m_portfolio || m_portfolio->isClosed() || !m_appContext) return;
  // A new search drops the open add panel and the old notice; the notice may be set again below
  // from the new text. This holds for a changed mode or market as well, as those handlers also end
  // up here.
  m_selected.reset();
  m_notice.reset();
  const QString text = m_input->text();
  try {
    // A store link naming a country sets the market, unless the user chose one.
    const AppSearchQuery parsed = AppSearchQuery::parse(text, m_mode);
    if (!m_storefrontChosen && parsed.storefront) {
      // m_storefrontChosen stays false here, so a link naming a different country can move the
      // market again. With "us" preset and a link for "es", the search runs in "es" if the
      // catalogue holds it; otherwise it stays in "us" and the notice says so.
      if (storefrontCatalogueHolds(m_appContext->state().storefronts, *parsed.storefront)) {
        m_storefront = *parsed.storefront;
        m_notice = QStringLiteral("Mercado del enlace: ") + m_storefront.toUpper();
      } else {
        m_notice = QStringLiteral("El mercado del enlace no está disponible. Se usará ") + m_storefront.toUpper() +
                   QLatin1Char('.');
      }
    }
  } catch (const FormatError&) {
    // The holder refuses the text and says so in the result area.
  }
  // Called even when the parse above threw, with the text exactly as typed, so that the holder is
  // the one place that judges it. The market has to be settled before this call, as it is passed
  // along.
  m_portfolio->searchApps(text, m_storefront, m_mode);
  // The selection, notice, mode and market belong to the dialog, so a change in them is not
  // announced by a holder and has to be drawn from here.
  render();
}

// Copies the search that the holder already has and starts none. Setting the text does not emit
// textEdited, so runSearch() is not entered by this route.
void AppSearchDialog::adoptPickedSearch() {
  if (!m_portfolio || m_portfolio->isClosed()) return;
  const PortfolioState& state = m_portfolio->state();
  m_input->setText(state.searchQuery);
  m_mode = state.searchMode;
  m_storefront = state.searchStorefront;
  // Cleared before the catalogue check, which may set a notice of its own; the other way round
  // that notice would be lost.
  m_notice.reset();
  keepStorefrontInCatalogue();
  // A market that came with a picked search counts as the user's choice, so a store link typed
  // afterwards does not move it. This also applies when the check above had to replace the market.
  m_storefrontChosen = true;
  m_selected.reset();
  render();
}

// ---- adding

void AppSearchDialog::beginAdd(const AppSearchResultBo& result) {
  if (!m_portfolio || !m_experience) return;
  if (m_experience->state().mode == ExperienceMode::demo) {
    // Nothing is added in demo: the dialog goes, and the guarded add takes over a turn later.
    const auto onDemoAdd = m_params.onDemoAdd;
    // onDemoAdd was copied out first because closing may destroy the dialog and its parameters.
    // The queued call below is bound to qApp for the same reason: bound to the dialog, it would be
    // dropped along with it.
    if (const auto onClose = m_params.onClose) onClose();
    if (onDemoAdd) QMetaObject::invokeMethod(qApp, onDemoAdd, Qt::QueuedConnection);
    return;
  }
  // Kept as a copy, so the panel can go on showing this app after a refresh has removed it from
  // the results.
  m_selected = result;
  // Each panel starts without a folder; the target picked for an earlier row is not carried over.
  m_targetFolder.clear();
  // Remembers an error that was there before. renderRows() compares with it, so an old failure is
  // not shown as the outcome of this add.
  m_errorAtPanelOpen = m_portfolio->state().error;
  render();
}

void AppSearchDialog::cancelAdd() {
  m_selected.reset();
  render();
}

void AppSearchDialog::save() {
  if (!m_portfolio || !m_selected) return;
  std::optional<QString> folder;
  // The empty string is the dialog's own mark for no folder; the holder gets an empty optional
  // instead.
  if (!m_targetFolder.isEmpty()) folder = m_targetFolder;
  // The lambda captures nothing on purpose: its closure is a temporary that ends with this
  // statement, while the coroutine may still be suspended. Parameters are copied into the
  // coroutine frame and stay valid, and the QPointer for the dialog turns null if it is destroyed
  // during the wait.
  detach([](QPointer<AppSearchDialog> self, QPointer<PortfolioCubit> portfolio, AppSearchResultBo result,
            std::optional<QString> folder) -> Task<void> {
    AddTrackedAppOptions options;
    options.folderUuid = std::move(folder);
    // The sheet closes as soon as the portfolio's searchOpen turns false, see
    // showAppSearchSheet(); with this option the add asks for the search to stay open, so that
    // further apps can be added.
    options.keepSearchOpen = true;
    auto adding = portfolio->addTrackedApp(result, options);
    const std::optional<PortfolioItemBo> added = co_await std::move(adding);
    // The panel closes only for its own row, and only while the dialog is there.
    if (!added || !self || !self->m_selected || self->m_selected->searchKey() != result.searchKey()) co_return;
    // Reached after a successful add whose row is still chosen. If the user cancelled app A and
    // opened app B during the wait, the keys differ and B's panel stays. After a failed add the
    // panel stays too, and renderRows() puts the error in it.
    self->m_selected.reset();
    self->render();
  }(QPointer<AppSearchDialog>(this), m_portfolio, *m_selected, std::move(folder)));
}

// ---- rendering

void AppSearchDialog::render() {
  // Holder signals, the cooldown timer and the add's answer can all lead here, also while the
  // holders are being taken down, so each of them is tested before its state is read.
  if (!m_portfolio || m_portfolio->isClosed() || !m_appContext || !m_experience) return;
  const PortfolioState& state = m_portfolio->state();
  m_demoNotice->setVisible(m_experience->state().mode == ExperienceMode::demo);
  renderSelects();
  m_noticeLabel->setVisible(m_notice.has_value());
  m_noticeLabel->setText(m_notice.value_or(QString()));
  // Goes before the footer, which reads m_coolingDown to enable retry and paging; the other way
  // round it would draw the buttons from the previous retry moment.
  followRetryMoment(state);
  renderResults(state);
  renderFooter(state);
}

void AppSearchDialog::renderSelects() {
  // Starts from the select's present parameters and replaces what depends on state, so the label
  // and layout options given in buildSelects() are kept.
  QvDropdownSelector<AppSearchMode>::Params mode = m_modeSelect->params();
  mode.value = m_mode;
  mode.onChanged = [this](const AppSearchMode& chosen) {
    // Stored before the search, which reads the mode from the field. The same text is then
    // searched again under the new mode.
    m_mode = chosen;
    runSearch();
  };
  m_modeSelect->setParams(std::move(mode));

  std::vector<QString> codes;
  QHash<QString, QString> labels;
  for (const auto& option : storefrontOptions(m_appContext->state().storefronts, m_storefront)) {
    codes.push_back(option.value);
    labels.insert(option.value, option.label);
  }
  QvDropdownSelector<QString>::Params storefront = m_storefrontSelect->params();
  storefront.values = std::move(codes);
  storefront.value = m_storefront;
  // The label table is captured by value because it is local to this call, while the select keeps
  // the function. A code that is not in the table is shown in capitals.
  storefront.labelOf = [labels](const QString& code) { return labels.value(code, code.toUpper()); };
  // Eight markets are still a plain list; the ninth brings the filter field.
  storefront.searchable = storefront.values.size() > 8;
  storefront.onChanged = [this](const QString& chosen) {
    m_storefront = chosen;
    // From here on a country in a store link no longer changes the market.
    m_storefrontChosen = true;
    runSearch();
  };
  m_storefrontSelect->setParams(std::move(storefront));
}

void AppSearchDialog::renderResults(const PortfolioState& state) {
  PortfolioSearchStatus status = state.searchStatus;
  // A chosen row that left the results keeps the list on screen.
  if (m_selected && !appSearchShows(state, m_selected->searchKey())) status = PortfolioSearchStatus::loaded;
  switch (status) {
    case PortfolioSearchStatus::idle:
      m_message->setParams({.icon = QvIcon::search, .text = QStringLiteral("Empieza a escribir para buscar en el catálogo.")});
      m_results->setCurrentIndex(appSearchMessagePage);
      break;
    case PortfolioSearchStatus::empty:
      m_message->setParams({.icon = QvIcon::searchOff, .text = QStringLiteral("No hay apps que coincidan con esta búsqueda.")});
      m_results->setCurrentIndex(appSearchMessagePage);
      break;
    case PortfolioSearchStatus::error: {
      QString text = QStringLiteral("No hemos podido completar la búsqueda.");
      // When both phases failed, the refresh error is the one reported; the generic sentence
      // remains if neither left an error.
      if (state.refreshSearchError) text = localizedError(this, *state.refreshSearchError);
      else if (state.localSearchError) text = localizedError(this, *state.localSearchError);
      m_message->setParams({.icon = QvIcon::error, .text = text});
      m_results->setCurrentIndex(appSearchMessagePage);
      break;
    }
    case PortfolioSearchStatus::loading:
      // The skeleton stands in just while there is nothing to show. With earlier results present,
      // loading falls through to the list, so the rows stay visible during a refresh.
      if (state.searchResults.isEmpty()) {
        m_results->setCurrentIndex(appSearchSkeletonPage);
        break;
      }
      [[fallthrough]];
    case PortfolioSearchStatus::loaded:
      m_results->setCurrentIndex(appSearchListPage);
      break;
  }
  // Runs for every status, also when the message or skeleton page is in front, so rows of an
  // earlier search are removed and m_rows agrees with the state before the list is shown again.
  renderRows(state);
}

void AppSearchDialog::renderRows(const PortfolioState& state) {
  const bool busy = state.operationStatus == PortfolioOperationStatus::loading;
  const QString selectedKey = m_selected ? m_selected->searchKey() : QString();
  QList<AppSearchResultBo> shown = state.searchResults;
  // A chosen app missing from the new results is appended as an extra last row, so its open panel
  // does not vanish under the user. Results A, B with C chosen give A, B, C, and C can no longer
  // be saved.
  const bool vanished = m_selected && !appSearchShows(state, selectedKey);
  if (vanished) shown << *m_selected;

  QStringList order;
  for (qsizetype index = 0; index < shown.size(); ++index) {
    const AppSearchResultBo& result = shown[index];
    const QString key = result.searchKey();
    if (order.contains(key)) continue;  // one row per app, as the rows are found by key
    order << key;
    // The last position identifies the appended row. It cannot be skipped as a duplicate above,
    // since it is appended just when no result has its key.
    const bool trailing = vanished && index == shown.size() - 1;
    SearchResultRow::Params params{
        .result = result,
        .verified = state.searchAuthoritative && !trailing,
        .alreadyTracked = appSearchTracks(state, result),
        .busy = busy,
        .panel = std::nullopt,
        .onAdd = [this, result] { beginAdd(result); },
    };
    if (key == selectedKey) {
      const bool folderThere = m_targetFolder.isEmpty() || appSearchHasFolder(state, m_targetFolder);
      SearchResultAddPanel panel;
      if (trailing) panel.notice = QStringLiteral("Ya no figura en estos resultados. Vuelve a buscarla.");
      else if (!folderThere) panel.notice = QStringLiteral("La carpeta ya no existe. Elige otra.");
      panel.folders.push_back({.value = QString(), .label = QStringLiteral("Sin carpeta")});
      for (const PortfolioFolderBo& folder : state.overview.folders)
        panel.folders.push_back({.value = folder.uuid, .label = folder.name});
      // A deleted target is shown as no folder, but m_targetFolder keeps its id. Saving therefore
      // stays off, with the notice above, until onFolderChanged brings a valid target, and the app
      // is not quietly added outside the folder that was picked.
      panel.folder = folderThere ? m_targetFolder : QString();
      panel.canSave = !result.isBanned && !trailing && folderThere && !params.alreadyTracked;
      panel.busy = busy;
      // An operation error belongs to this panel if it differs from the one remembered in
      // beginAdd().
      if (state.operationStatus == PortfolioOperationStatus::error && state.error && state.error != m_errorAtPanelOpen)
        panel.error = localizedError(this, *state.error);
      panel.onFolderChanged = [this](const QString& folder) {
        m_targetFolder = folder;
        render();
      };
      panel.onCancel = [this] { cancelAdd(); };
      panel.onSave = [this] { save(); };
      params.panel = std::move(panel);
    }
    // An existing widget gets new parameters instead of being replaced, so it keeps its place in
    // the list when the order is unchanged.
    if (SearchResultRow* row = m_rows.value(key)) {
      row->setParams(std::move(params));
    } else {
      m_rows.insert(key, new SearchResultRow(std::move(params), m_list));
    }
  }

  // Rows no longer shown go; the others keep their widgets, in the new order.
  for (auto it = m_rows.begin(); it != m_rows.end();) {
    if (order.contains(it.key())) {
      ++it;
      continue;
    }
    // Deletion waits for the event loop because this can run inside the row's own handler:
    // cancelling the panel of a vanished app leads through cancelAdd() and render() to the removal
    // of that very row. Until then it is hidden, so it does not linger on screen.
    it.value()->hide();
    it.value()->deleteLater();
    it = m_rows.erase(it);
  }
  // After each pass the keys of m_rows equal m_rowOrder, so a row created or removed above always
  // changes the order. An equal order means the layout already holds the right widgets, and it is
  // left alone.
  if (order == m_rowOrder) return;
  // Empties the layout except for its last item, which stays behind the rows. Deleting a taken
  // item frees the layout's entry and not the widget in it, so rows and dividers survive to be
  // inserted again.
  m_rowOrder = order;
  while (m_listLayout->count() > 1) delete m_listLayout->takeAt(0);
  // One divider between neighbours: three rows need two. The lower bound covers the empty list,
  // where the subtraction gives -1.
  const qsizetype dividers = std::max<qsizetype>(0, order.size() - 1);
  while (qsizetype(m_dividers.size()) > dividers) {
    m_dividers.back()->deleteLater();
    m_dividers.pop_back();
  }
  while (qsizetype(m_dividers.size()) < dividers) m_dividers.push_back(new QvDivider({}, m_list));
  int at = 0;
  for (qsizetype index = 0; index < order.size(); ++index) {
    // Three rows fill the positions 0 to 4 as row, divider, row, divider, row. Dividers carry no
    // content, so the pool is reused by position, whichever rows they separate.
    if (index > 0) m_listLayout->insertWidget(at++, m_dividers[std::size_t(index - 1)]);
    SearchResultRow* row = m_rows.value(order[index]);
    m_listLayout->insertWidget(at++, row);
    // Qt does not show a child that is added to an already visible parent by itself, so new rows
    // need this call.
    row->show();
  }
}

void AppSearchDialog::followRetryMoment(const PortfolioState& state) {
  // render() comes through here on every change. Without this return each of them would cancel and
  // restart a countdown that is already running.
  if (state.searchRetryAtUtc == m_retryMoment) return;
  // A new retry moment starts the countdown again.
  m_retryMoment = state.searchRetryAtUtc;
  // The previous timer goes first, so it cannot end the new cooldown early. Clearing the flag as
  // well covers the two returns below: no retry moment at all, or one that has already passed.
  m_cooldown.cancel();
  m_coolingDown = false;
  if (!m_retryMoment) return;
  const Duration remaining = *m_retryMoment - m_params.clock->now();
  if (remaining <= Duration::zero()) return;
  m_coolingDown = true;
  // The moment is absolute but the timer takes a span: a moment 30 seconds ahead locks the buttons
  // for 30 seconds. The wake-up renders by hand, since no holder changes when the cooldown ends.
  m_cooldown = m_params.scheduler->singleShot(remaining, [self = QPointer<AppSearchDialog>(this)] {
    if (!self) return;
    self->m_coolingDown = false;
    self->render();
  });
}

void AppSearchDialog::renderFooter(const PortfolioState& state) {
  using S = PortfolioSearchStatus;
  const bool refreshing = state.refreshSearchStatus == S::loading;
  // Either phase still running holds back the failure line and the page buttons, while the spinner
  // and status text follow the refresh phase alone.
  const bool phasesLoading = refreshing || state.localSearchStatus == S::loading;
  const bool hasResults = !state.searchResults.isEmpty();

  m_ordering->setVisible(state.searchOrderingChanged);

  QString status;
  if (refreshing) {
    // Four texts from three facts: refreshing with or without rows, and at rest with verified or
    // saved rows. At rest without rows the text stays empty and the label is hidden, as the result
    // area speaks for that case.
    status = hasResults ? QStringLiteral("Actualizando desde App Store…") : QStringLiteral("Buscando en App Store…");
  } else if (hasResults) {
    status = state.searchAuthoritative ? QStringLiteral("Actualizado desde App Store")
                                       : QStringLiteral("Datos guardados · disponibilidad no verificada");
  }
  m_statusSpinner->setVisible(refreshing);
  m_status->setVisible(!status.isEmpty());
  m_status->setText(status);

  std::optional<AppError> failure = state.refreshSearchError;
  // The refresh error comes first. A local failure counts just while the rows are not
  // authoritative, so it is not reported once the store's answer has made it irrelevant.
  if (!failure && !state.searchAuthoritative && state.localSearchStatus == S::error) failure = state.localSearchError;
  const bool reportFailure = !phasesLoading && failure.has_value();
  m_error->setVisible(reportFailure);
  m_retry->setVisible(reportFailure);
  if (reportFailure) {
    m_error->setText((hasResults ? QStringLiteral("Mostramos los datos guardados; no hemos podido actualizarlos. ")
                                 : QStringLiteral("No se pudo completar la búsqueda. ")) +
                     localizedError(this, *failure));
    // A refused text is not retried: it has to change first.
    const bool refused = state.localSearchError && state.localSearchError->code() == AppErrorCode::validation;
    QvButton::Params retry = m_retry->params();
    // The cooldown and a refused text both lock retry. The first ends with the timer, the second
    // when an edited text brings a state without the validation error.
    retry.enabled = !m_coolingDown && !refused;
    m_retry->setParams(std::move(retry));
  }

  // A single full page needs no pager: 20 apps at 20 per page hide it, 21 show it.
  const bool paged = state.searchPageSize < state.searchCount;
  m_pager->setVisible(paged);
  if (paged) {
    const int pages = QvPagination::pageCountFor(state.searchCount, state.searchPageSize);
    m_pagerLabel->setText(QString::number(state.searchCount) + QStringLiteral(" apps · Página ") +
                          QString::number(state.searchPage) + QStringLiteral(" de ") + QString::number(pages));
    const bool movable = !m_coolingDown && !phasesLoading;
    QvButton::Params previous = m_previous->params();
    previous.enabled = movable && state.searchPage > 1;
    m_previous->setParams(std::move(previous));
    QvButton::Params next = m_next->params();
    // Pages count from 1. With 45 apps at 20 per page, page 2 gives 40 < 45 and allows a next
    // page; page 3 gives 60 and does not. The product is formed in 64 bits so that it cannot
    // overflow a 32-bit int.
    next.enabled = movable && qint64(state.searchPage) * state.searchPageSize < state.searchCount;
    m_next->setParams(std::move(next));
  }
}

// Walks m_rowOrder because the hash that stores the rows keeps no order.
std::vector<SearchResultRow*> AppSearchDialog::rows() const {
  std::vector<SearchResultRow*> shown;
  for (const QString& key : m_rowOrder)
    if (SearchResultRow* row = m_rows.value(key)) shown.push_back(row);
  return shown;
}

// ---- opening

AppSearchSheet* showAppSearchSheet(QWidget* anchor, AppSearchSheetParams params) {
  // The sheet lives in the overlay layer, outside the page's tree: it gets the holders here.
  auto* scope = new QWidget();
  scope->setObjectName(QStringLiteral("app-search-scope"));
  // The providers have to be in place before the dialog is created, as its constructor reads all
  // three holders through this widget. They are lent, not handed over, so they must outlive the
  // dialog's use of them.
  provideBorrowed<PortfolioCubit>(scope, params.portfolio);
  provideBorrowed<AppContextCubit>(scope, params.appContext);
  provideBorrowed<ExperienceCubit>(scope, params.experience);
  // Optional, unlike the three above: if nothing above the anchor provides a loader, the scope
  // goes without one.
  if (ArtworkLoader* loader = lookup<ArtworkLoader>(anchor)) provideBorrowed<ArtworkLoader>(scope, loader);
  auto* layout = new QVBoxLayout(scope);
  layout->setContentsMargins(0, 0, 0, 0);
  // Shared by the close button's handler and the connection below. The QPointer inside turns null
  // when the sheet is destroyed, so a late call finds nothing to close.
  const auto sheet = std::make_shared<QPointer<AppSearchSheet>>();
  *sheet = AppSearchSheet::show(anchor, {.content = scope, .onClosed = std::move(params.onClosed)});
  // Built inside the window, where its texts find their language.
  auto* dialog = new AppSearchDialog({.clock = params.clock,
                                      .scheduler = params.scheduler,
                                      .onClose =
                                          [sheet] {
                                            if (*sheet) (*sheet)->closeSheet();
                                          },
                                      .onDemoAdd = std::move(params.onDemoAdd)},
                                     scope);
  layout->addWidget(dialog);
  // The workspace's close action closes the search; the sheet goes with it. Heard a turn later,
  // out of the holder's own emit.
  const QPointer<PortfolioCubit> portfolio(params.portfolio);
  // The sheet as context ends the connection with it. The state is read when the queued call
  // arrives, not when the signal was sent, so a search closed and reopened in between keeps its
  // sheet. The caller must have searchOpen set by then, or the next change of the holder closes
  // the new sheet.
  QObject::connect(
      params.portfolio, &CubitBase::changed, *sheet,
      [sheet, portfolio] {
        if (*sheet && portfolio && !portfolio->state().searchOpen) (*sheet)->closeSheet();
      },
      Qt::QueuedConnection);
  // Comes after the dialog is in the shown window's tree, so the focus can take effect at once and
  // the field is ready for typing.
  dialog->searchInput()->setFocus(Qt::OtherFocusReason);
  return *sheet;
}

}  // namespace qv
