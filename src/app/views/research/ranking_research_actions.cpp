// The four research buttons of a ranking app and the dialogs they lead through.
#include "views/research/ranking_research_actions.h"

#include "state/insights/market_insights_cubit.h"
#include "views/components/qv_icon_button.h"
#include "views/keyword_dashboard/keyword_discovery_dialog.h"
#include "views/navigation/view_scope.h"
#include "views/research/published_app_picker.h"

#include <QHBoxLayout>

namespace qv {

namespace {

// The picker or a dialog may outlast the row that opened them: a later step runs only while the
// row is still on screen.
bool rankingActionsShown(const QPointer<RankingResearchActions>& view) { return view && view->isVisible(); }

// The portfolio entry to research on behalf of `app`: one the user picks, starting from the
// app's store id since the app itself is not in the portfolio.
Task<std::optional<PortfolioItemBo>> pickRankingStandIn(QPointer<RankingResearchActions> view, RankingAppBo app,
                                                        QString storefront) {
  if (!view) co_return std::nullopt;
  auto picking = showPublishedAppPicker(view, std::move(storefront), app.storeAppId);
  std::optional<PortfolioItemBo> chosen = co_await std::move(picking);
  // The row is checked after the wait because it can be hidden or destroyed while the picker is
  // open. A choice made by then is dropped, so the caller sees the same empty result as when
  // nothing was picked.
  if (!rankingActionsShown(view)) co_return std::nullopt;
  co_return chosen;
}

// With trackedAppUuid set, the discovery dialog opens at once under that uuid. Without one, the
// user first picks a portfolio entry, and the dialog then carries that entry's name and uuid
// instead of the ranking app's.
Task<void> showRankedKeywordsOf(QPointer<RankingResearchActions> view, RankingAppBo app, QString storefront) {
  if (!view) co_return;
  if (app.trackedAppUuid) {
    co_await showKeywordDiscoveryDialog(view, app.name, app.trackedAppUuid);
    co_return;
  }
  auto picking = pickRankingStandIn(view, app, std::move(storefront));
  const std::optional<PortfolioItemBo> chosen = co_await std::move(picking);
  if (!chosen || !view) co_return;
  co_await showKeywordDiscoveryDialog(view, chosen->name, chosen->uuid);
}

// Adds the app itself when it is tracked, else the entry picked in its place. The row, the cubit
// and its market can all change while the picker is open, so all three are checked again just
// before the call.
Task<void> addRankingCompetitor(QPointer<RankingResearchActions> view, QPointer<MarketInsightsCubit> insights,
                                RankingAppBo app, QString storefront) {
  if (!view || !insights) co_return;
  // The competitor belongs to the market shown when the user asked, not to one chosen meanwhile.
  const std::optional<QString> remembered = insights->state().contextUuid;
  std::optional<QString> uuid = app.trackedAppUuid;
  if (!uuid) {
    auto picking = pickRankingStandIn(view, app, std::move(storefront));
    // No choice leaves `uuid` empty, and the next check ends the task.
    if (const std::optional<PortfolioItemBo> chosen = co_await std::move(picking)) uuid = chosen->uuid;
  }
  if (!uuid || !rankingActionsShown(view)) co_return;
  // If the button was pressed with market A shown and the user has since moved to B, B differs
  // from the remembered A and nothing is added. No market before and none now compare equal and
  // pass.
  if (!insights || insights->isClosed() || insights->state().contextUuid != remembered) co_return;
  detach(insights->addTrackedCompetitor(*uuid));
}

QvIconButton* rankingActionButton(QvIcon icon, const QString& tooltip, const QString& name,
                                  std::function<void()> onPressed, QWidget* parent) {
  auto* button = new QvIconButton(
      {.icon = icon, .tooltip = tooltip, .onPressed = std::move(onPressed), .size = QvButtonSize::small}, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

RankingResearchActions::RankingResearchActions(RankingAppBo app, std::optional<QString> trackedKeywordUuid,
                                               QString storefront, QWidget* parent)
    : QWidget(parent),
      m_app(std::move(app)),
      m_trackedKeywordUuid(std::move(trackedKeywordUuid)),
      m_storefront(std::move(storefront)),
      m_cubit(&read<MarketInsightsCubit>(parent)) {
  setObjectName(QStringLiteral("rankingResearchActions"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(4);
  m_openAppStore = rankingActionButton(QvIcon::openInNew, QStringLiteral("Abrir en App Store"),
                                       QStringLiteral("rankingOpenAppStore"), [this] { openAppStore(); }, this);
  m_rankedKeywords =
      rankingActionButton(QvIcon::explore, QStringLiteral("Keywords posicionadas de esta app"),
                          QStringLiteral("rankingRankedKeywords"), [this] { showRankedKeywords(); }, this);
  m_extract = rankingActionButton(QvIcon::pdf, QStringLiteral("Extraer coincidencias de título y descripción"),
                                  QStringLiteral("rankingExtractMatches"), [this] { extractMatches(); }, this);
  m_addCompetitor = rankingActionButton(QvIcon::personAdd, QStringLiteral("Añadir competidor"),
                                        QStringLiteral("rankingAddCompetitor"), [this] { addCompetitor(); }, this);
  for (QvIconButton* button : {m_openAppStore, m_rankedKeywords, m_extract, m_addCompetitor}) row->addWidget(button);
  row->addStretch(1);
  // The signal covers later changes only, so render also runs once by hand to set the first
  // enabled flags.
  connect(m_cubit, &CubitBase::changed, this, &RankingResearchActions::render);
  render();
}

// Only the store and competitor buttons depend on data. The other two stay enabled, as every app
// can reach their dialogs.
void RankingResearchActions::render() {
  const auto enable = [](QvIconButton* button, bool enabled) {
    // Working on a copy of the current params keeps the icon, tooltip and handler while only the
    // enabled flag changes.
    QvButton::Params params = button->params();
    params.enabled = enabled;
    // The qualified name picks QvButton's own setParams, which takes the QvButton::Params copied
    // above.
    button->QvButton::setParams(std::move(params));
  };
  enable(m_openAppStore, m_app.storeAppId.has_value());
  // `m_cubit` turns null when the cubit is destroyed, which disables the button on the next
  // render.
  enable(m_addCompetitor, m_cubit && !m_cubit->state().operationLoading);
}

void RankingResearchActions::openAppStore() {
  if (m_cubit) detach(m_cubit->openAppStore(m_app.storeAppId));
}

void RankingResearchActions::showRankedKeywords() {
  // The task takes the app and storefront by value and the row as a QPointer, so nothing it holds
  // dangles if this widget goes first.
  detach(showRankedKeywordsOf(QPointer<RankingResearchActions>(this), m_app, m_storefront));
}

void RankingResearchActions::extractMatches() {
  // This path passes appUuid, not trackedAppUuid, so it needs no picker. The keyword's uuid goes
  // along as a fourth argument, which the ranked keywords path leaves out.
  detach(showKeywordDiscoveryDialog(this, m_app.name, m_app.appUuid, m_trackedKeywordUuid));
}

void RankingResearchActions::addCompetitor() {
  detach(addRankingCompetitor(QPointer<RankingResearchActions>(this), m_cubit, m_app, m_storefront));
}

}  // namespace qv
