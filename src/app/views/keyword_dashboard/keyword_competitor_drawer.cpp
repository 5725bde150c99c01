// The competitor drawer's views, rows and opener.
#include "views/keyword_dashboard/keyword_competitor_drawer.h"

#include "services/images/artwork_loader.h"
#include "state/insights/market_insights_cubit.h"
#include "views/components/competitor_artwork.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_right_edge_surface.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"
#include "views/research/ranking_research_actions.h"
#include "views/research/research_dialog_scope.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace qv {

namespace {

// Shows the apps ranking for one keyword and follows the insights cubit's state. The opener
// prepares a scope widget with the holders the rows need, requests the first page and presents the
// drawer. Each cubit change then runs render, which picks one of four views. Three of them swap
// the whole body through replaceBody, while the panel view keeps its body and appends rows as long
// as the new list starts with the rows already shown. Retry and load-more presses go back to the
// cubit, and their results return only as further state changes.
constexpr int kCompetitorDrawerPadding = 20;
constexpr int kCompetitorDrawerAvatar = 40;
constexpr int kCompetitorDrawerSpinner = 32;

// The object name serves lookup and need not be unique: the three header lines share one, and so
// do the titles of all rows.
QLabel* competitorDrawerText(const tokens::TextStyle& style, const QString& text, const QString& name, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// ---- texts

KeywordCompetitorDrawer::View KeywordCompetitorDrawer::viewFor(const MarketInsightsState& state, const Params& params) {
  // Comes first because a panel for the same keyword may still be in the state after the context
  // changed, and it must not be shown as current. Without an opportunity context this check is
  // skipped.
  if (params.opportunityContextUuid && state.contextUuid != params.opportunityContextUuid) return View::marketChanged;
  // A matching panel wins over an error, so a failed later page keeps the loaded rows and shows
  // its message above them. A panel of another keyword does not count and leads to the loading or
  // error view.
  if (state.rankingApps && state.rankingApps->trackedKeywordUuid == params.trackedKeywordUuid) return View::panel;
  // Loading means no matching panel and no error; it does not look at operationLoading, so it also
  // covers the moment before a request has started.
  if (!state.error) return View::loading;
  return View::error;
}

QString KeywordCompetitorDrawer::evidenceTime(Instant at, const QTimeZone& zone) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, zone).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QStringList KeywordCompetitorDrawer::headerLines(const RankingAppsPanelBo& panel, bool opportunityDay,
                                                 const QTimeZone& zone) {
  // Gives two lines, or three with an opportunity day. The count comes from page.count and not
  // from the items loaded so far. A storefront "es" with a count of 12 reads "ES · 12
  // competidores".
  QStringList lines{panel.storefront.toUpper() + QStringLiteral(" · ") + QString::number(panel.page.count) +
                        QStringLiteral(" competidores"),
                    panel.registeredAt ? QStringLiteral("Última evidencia: ") + evidenceTime(*panel.registeredAt, zone)
                                       : QStringLiteral("Sin escaneos disponibles")};
  if (opportunityDay) lines << QStringLiteral("Posiciones de la fecha elegida; ficha y Quality actuales.");
  return lines;
}

// The index counts through the whole accumulated list, so the fallback continues across pages:
// with 20 rows loaded, the next app without a position shows 21.
int KeywordCompetitorDrawer::shownPosition(const RankingAppBo& app, int index) { return app.position.value_or(index + 1); }

QString KeywordCompetitorDrawer::rowTitle(const RankingAppBo& app) {
  // A present name is used as it is; the store id stands in only when the name is missing.
  return app.name ? *app.name : QStringLiteral("App ") + app.storeAppId.value_or(QString());
}

QString KeywordCompetitorDrawer::rowSubtitle(const RankingAppBo& app, int index) {
  // The position is always there and the other parts appear only when known, so join leaves no
  // empty separators. Position 3, rating 4.567, 120 ratings and quality 81.27 give "#3 · ★ 4.57 ·
  // 120 reseñas · Quality 81.3".
  QStringList parts{QStringLiteral("#") + QString::number(shownPosition(app, index))};
  if (app.averageRating) parts << QStringLiteral("★ ") + QString::number(*app.averageRating, 'f', 2);
  if (app.ratingCount) parts << QString::number(*app.ratingCount) + QStringLiteral(" reseñas");
  if (app.quality) parts << QStringLiteral("Quality ") + QString::number(*app.quality, 'f', 1);
  return parts.join(QStringLiteral(" · "));
}

bool KeywordCompetitorDrawer::hasMore(const RankingAppsPanelBo& panel) { return panel.page.hasNextPage(); }

// ---- the drawer

KeywordCompetitorDrawer::KeywordCompetitorDrawer(Params params, MarketInsightsCubit* cubit, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(cubit) {
  setObjectName(QStringLiteral("keywordCompetitorDrawer"));
  setFocusPolicy(Qt::StrongFocus);
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(0);
  // The drawer is the connection's context object, so Qt drops the connection when the drawer is
  // destroyed.
  if (m_cubit) connect(m_cubit, &CubitBase::changed, this, [this] { render(); });
  // The signal reports only later changes, so the present state has to be drawn once by hand.
  render();
}

// Tests the explicit hidden flag instead of isVisible, so the button is also returned while the
// drawer itself is not on screen yet. The null check covers the views that have no such button.
QvButton* KeywordCompetitorDrawer::moreButton() const { return m_more && !m_more->isHidden() ? m_more : nullptr; }

QList<QWidget*> KeywordCompetitorDrawer::rows() const {
  // Dividers are children of the same widget and are left out by the name. Rows are created in
  // list order, so the result comes in that order too.
  return m_list ? m_list->findChildren<QWidget*>(QStringLiteral("keywordCompetitorRow"), Qt::FindDirectChildrenOnly)
                : QList<QWidget*>();
}

void KeywordCompetitorDrawer::render() {
  // A copy, so the whole pass works on one state even if the cubit changes meanwhile. Without a
  // cubit the drawer stays on the spinner.
  const MarketInsightsState state = m_cubit ? m_cubit->state() : MarketInsightsState{};
  const View view = m_cubit ? viewFor(state, m_params) : View::loading;
  // Leaves before m_view is updated, because renderPanel compares the old view to decide whether
  // it can extend the list.
  if (view == View::panel) {
    renderPanel(state);
    return;
  }
  // The spinner and the changed-market text stay as they are; an error's message may change.
  if (view == m_view && m_body && view != View::error) return;
  // The first pass always gets here, since there is no body yet, whatever m_view starts as. The
  // error view gets here on each change and is rebuilt with the current message.
  m_view = view;
  switch (view) {
    case View::marketChanged:
      // No retry here: load would send the same context again, and it no longer matches the state.
      replaceBody(centred(QStringLiteral("La aplicación o el mercado han cambiado. Vuelve a abrir los competidores."),
                          false));
      break;
    case View::loading: {
      auto* body = new QWidget();
      auto* column = new QVBoxLayout(body);
      column->addStretch(1);
      auto* spinner = new QvActivityIndicator(kCompetitorDrawerSpinner, 0, body);
      spinner->setObjectName(QStringLiteral("keywordCompetitorSpinner"));
      column->addWidget(spinner, 0, Qt::AlignCenter);
      column->addStretch(1);
      replaceBody(body);
      break;
    }
    case View::error:
      replaceBody(centred(state.error ? state.error->message() : QString(), true));
      break;
    case View::panel: break;
  }
}

QWidget* KeywordCompetitorDrawer::centred(const QString& message, bool retry) {
  // Has no parent yet; replaceBody adopts it.
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(16);
  column->addStretch(1);
  QLabel* text = competitorDrawerText(tokens::bodyMedium, message, QStringLiteral("keywordCompetitorMessage"), body);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch(1);
  const QPointer<KeywordCompetitorDrawer> self(this);
  if (retry) {
    auto* again = new QvButton({.label = QStringLiteral("Reintentar"),
                                .tone = QvButtonTone::primary,
                                .size = QvButtonSize::medium,
                                .variant = QvButtonVariant::text,
                                .onPressed =
                                    [self] {
                                      // Starts again at page 1, because this view appears only
                                      // when no panel for the keyword is loaded.
                                      if (self) self->load(1);
                                    }},
                               body);
    again->setObjectName(QStringLiteral("keywordCompetitorRetry"));
    buttons->addWidget(again);
  }
  auto* close = new QvButton({.label = QStringLiteral("Cerrar"),
                              .tone = QvButtonTone::secondary,
                              .size = QvButtonSize::medium,
                              .variant = QvButtonVariant::text,
                              .onPressed =
                                  [self] {
                                    if (self) self->dismiss();
                                  }},
                             body);
  close->setObjectName(QStringLiteral("keywordCompetitorDismiss"));
  buttons->addWidget(close);
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addStretch(1);
  return body;
}

// Takes over a finished or still empty body. Every pointer into the old one is cleared here, so
// callers must assign their widgets after this call and not before it.
void KeywordCompetitorDrawer::replaceBody(QWidget* body) {
  if (m_body) {
    m_column->removeWidget(m_body);
    m_body->hide();
    // Deferred because the swap can start from a button inside the old body: a retry may change
    // the state, and so render, while its press is still being handled.
    m_body->deleteLater();
  }
  // Forgetting the shown panel makes the next panel build from scratch, as its rows went with the
  // old body.
  m_shownPanel.reset();
  m_keyword = nullptr;
  m_lines.clear();
  m_close = nullptr;
  m_progress = nullptr;
  m_error = nullptr;
  m_empty = nullptr;
  m_list = nullptr;
  m_listLayout = nullptr;
  m_more = nullptr;
  m_body = body;
  body->setParent(this);
  m_column->addWidget(body, 1);
  // Setting a parent hides a widget, so it has to be shown explicitly.
  body->show();
}

void KeywordCompetitorDrawer::renderPanel(const MarketInsightsState& state) {
  // A shared pointer, kept later as m_shownPanel, so the items on screen stay available for
  // comparison after the state moves on to another panel.
  const std::shared_ptr<const RankingAppsPanelBo> panel = state.rankingApps;
  const QList<RankingAppBo>& items = panel->page.items;
  // A later page of the same keyword extends the list in place, so the scroll position holds.
  const bool extends = m_view == View::panel && m_shownPanel && m_list &&
                       items.size() >= m_shownPanel->page.items.size() &&
                       std::equal(m_shownPanel->page.items.begin(), m_shownPanel->page.items.end(), items.begin());
  const QPointer<KeywordCompetitorDrawer> self(this);
  // A new body is needed unless the shown items are an unchanged prefix of the new ones. With 20
  // rows shown, 40 items starting with the same 20 extend the list; if one of those 20 differs, or
  // fewer items come back, everything is rebuilt. The size is compared first because std::equal
  // reads as many new items as there are old ones.
  if (!extends) {
    m_view = View::panel;
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Called while the body is still empty, for two reasons: it clears the fields that are filled
    // below, and it links the body to the drawer, so the parent chain of each row already reaches
    // the scope when the row is built.
    replaceBody(body);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(kCompetitorDrawerPadding, kCompetitorDrawerPadding, 12, 12);
    header->setSpacing(8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_keyword = competitorDrawerText(tokens::headlineMedium, QString(), QStringLiteral("keywordCompetitorKeyword"), body);
    texts->addWidget(m_keyword);
    // Three labels match the most lines headerLines can return; a fourth line there would not be
    // shown without a fourth label here.
    for (int i = 0; i < 3; ++i) {
      m_lines << competitorDrawerText(tokens::bodySmall, QString(), QStringLiteral("keywordCompetitorLine"), body);
      texts->addWidget(m_lines.last());
    }
    header->addLayout(texts, 1);
    m_close = new QvIconButton({.icon = QvIcon::close, .tooltip = QStringLiteral("Cerrar"), .onPressed = [self] {
                                  if (self) self->dismiss();
                                }},
                               body);
    m_close->setObjectName(QStringLiteral("keywordCompetitorClose"));
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(new QvDivider({}, body));

    m_progress = new QvProgressBar({}, body);
    m_progress->setObjectName(QStringLiteral("keywordCompetitorProgress"));
    column->addWidget(m_progress);
    m_error = createQvTextLabel(tokens::bodySmall, tokens::danger, body);
    m_error->setObjectName(QStringLiteral("keywordCompetitorError"));
    m_error->setWordWrap(true);
    m_error->setContentsMargins(kCompetitorDrawerPadding, 8, kCompetitorDrawerPadding, 0);
    column->addWidget(m_error);
    m_empty = competitorDrawerText(tokens::bodyMedium, QStringLiteral("No hay aplicaciones en la última SERP disponible."),
                                   QStringLiteral("keywordCompetitorEmpty"), body);
    m_empty->setContentsMargins(kCompetitorDrawerPadding, 16, kCompetitorDrawerPadding, 0);
    column->addWidget(m_empty);

    const QvScrollList scroll = createQvScrollList(Qt::Vertical, 8, body);
    scroll.area->setObjectName(QStringLiteral("keywordCompetitorScroll"));
    m_list = scroll.content;
    m_listLayout = scroll.layout;
    column->addWidget(scroll.area, 1);
    appendRows(*panel, 0);

    // Starts without a label or action; both are set at the end of this method, on this first pass
    // as on each later one.
    m_more = new QvButton({.label = QString(),
                           .tone = QvButtonTone::secondary,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text},
                          body);
    m_more->setObjectName(QStringLiteral("keywordCompetitorMore"));
    m_more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* room = new QHBoxLayout();
    room->setContentsMargins(kCompetitorDrawerPadding, 12, kCompetitorDrawerPadding, kCompetitorDrawerPadding);
    room->addWidget(m_more);
    column->addLayout(room);
  } else if (items.size() > m_shownPanel->page.items.size()) {
    // Starts at the old item count: with 20 rows shown and 40 items, indexes 20 to 39 are added.
    // An equal count adds nothing and only the texts below are refreshed.
    appendRows(*panel, int(m_shownPanel->page.items.size()));
  }
  // Replaced only after the rows are appended, since the old item count is needed until then.
  m_shownPanel = panel;

  m_keyword->setText(panel->keyword);
  const QStringList lines = headerLines(*panel, m_params.opportunityDay.has_value());
  // The labels are reused, so those beyond the returned lines are hidden and emptied; an ordinary
  // opening hides the third.
  for (int i = 0; i < m_lines.size(); ++i) {
    m_lines[i]->setVisible(i < lines.size());
    m_lines[i]->setText(i < lines.size() ? lines[i] : QString());
  }
  m_progress->setVisible(state.operationLoading);
  // An error here sits above the rows and leaves them in place, unlike the error view, which
  // appears when there is no panel to keep.
  m_error->setVisible(state.error.has_value());
  m_error->setText(state.error ? state.error->message() : QString());
  m_empty->setVisible(items.isEmpty());

  // Hidden rather than deleted: the last page may arrive while its own press is still handled.
  m_more->setVisible(hasMore(*panel));
  // Worked out anew from the panel on each pass, so after page 1 a press asks for 2, and once page
  // 2 has arrived it asks for 3.
  const int next = panel->page.page + 1;
  // Starts from the button's current parameters, so tone, size and variant stay and only three
  // fields change.
  QvButton::Params more = m_more->params();
  more.label = state.operationLoading ? QStringLiteral("Cargando…") : QStringLiteral("Cargar más competidores");
  // Disabled while an operation runs, so a second press cannot ask for the same page again.
  more.enabled = !state.operationLoading;
  more.onPressed = [self, next] {
    if (self) self->load(next);
  };
  m_more->setParams(std::move(more));
}

void KeywordCompetitorDrawer::appendRows(const RankingAppsPanelBo& panel, int from) {
  // The index runs over the whole list and not over the new page, because positions and dividers
  // depend on it.
  for (int index = from; index < panel.page.items.size(); ++index) {
    // The stretch at the end stays last.
    const int at = m_listLayout->count() - 1;
    // Only the very first row goes without a divider; the first row of a later page gets one that
    // separates it from the page before.
    if (index > 0) m_listLayout->insertWidget(at, new QvDivider({}, m_list));
    // The count is read again because the divider may have moved the end. With one row and the
    // stretch, the divider goes to index 1 and the new row to index 2, still ahead of the stretch.
    m_listLayout->insertWidget(m_listLayout->count() - 1, buildRow(panel.page.items.at(index), index, panel, m_list));
  }
}

QWidget* KeywordCompetitorDrawer::buildRow(const RankingAppBo& app, int index, const RankingAppsPanelBo& panel,
                                           QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("keywordCompetitorRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(kCompetitorDrawerPadding, 10, 12, 10);
  line->setSpacing(12);
  // The same number as in the subtitle, used as the artwork's fallback text.
  const QString position = QString::number(shownPosition(app, index));
  // Not a store link: the trailing actions open the store.
  auto* avatar = new CompetitorArtwork({.preview = {.storeAppId = std::nullopt,
                                                    .position = shownPosition(app, index),
                                                    .name = rowTitle(app),
                                                    .artworkUrl = app.artworkUrl},
                                        .size = kCompetitorDrawerAvatar,
                                        .radius = kCompetitorDrawerAvatar / 2.0,
                                        .tooltip = QString(),
                                        .fallbackText = position},
                                       row);
  avatar->setObjectName(QStringLiteral("keywordCompetitorAvatar"));
  line->addWidget(avatar, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(competitorDrawerText(tokens::labelLarge, rowTitle(app), QStringLiteral("keywordCompetitorTitle"), row));
  texts->addWidget(
      competitorDrawerText(tokens::bodySmall, rowSubtitle(app, index), QStringLiteral("keywordCompetitorSubtitle"), row));
  line->addLayout(texts, 1);

  QWidget* trailing = nullptr;
  // An opportunity's scope is given only the insights cubit and perhaps the artwork loader, so its
  // rows get a plain store button. The research actions need the wider scope that the opener sets
  // up in the other case.
  if (m_params.opportunityContextUuid) {
    const QPointer<MarketInsightsCubit> cubit = m_cubit;
    const std::optional<QString> storeAppId = app.storeAppId;
    // The callback copies the store id and guards the cubit, so it depends on neither the panel
    // nor the drawer. Without an id the button is shown disabled.
    trailing = new QvIconButton({.icon = QvIcon::openInNew,
                                 .tooltip = QStringLiteral("Abrir en App Store"),
                                 .onPressed =
                                     [cubit, storeAppId] {
                                       if (cubit) detach(cubit->openAppStore(storeAppId));
                                     },
                                 .enabled = storeAppId.has_value()},
                                row);
  } else {
    trailing = new RankingResearchActions(app, panel.trackedKeywordUuid, panel.storefront, row);
  }
  trailing->setObjectName(QStringLiteral("keywordCompetitorActions"));
  line->addWidget(trailing, 0, Qt::AlignVCenter);
  return row;
}

// Repeats the keyword, context and day the drawer was opened with, so retries and later pages
// concern the same request. Without a cubit it does nothing.
void KeywordCompetitorDrawer::load(int page) {
  if (m_cubit)
    detach(m_cubit->openRankingApps(m_params.trackedKeywordUuid, m_params.opportunityContextUuid,
                                    m_params.opportunityDay, page));
}

void KeywordCompetitorDrawer::dismiss() {
  // A copy: closing deletes this drawer.
  if (const auto onClose = m_params.onClose) onClose();
}

// ---- opener

namespace {

// Kept out of the coroutine: GCC 12 mishandles braced initialisers inside coroutine bodies.
QvModalPresenter* presentKeywordCompetitorDrawer(QWidget* context, MarketInsightsCubit* cubit,
                                                 const QString& trackedKeywordUuid,
                                                 const std::optional<QString>& opportunityContextUuid,
                                                 const std::optional<Instant>& opportunityDay) {
  // From the keyword table the rows' research actions need the workspace's holders; from an
  // opportunity the drawer needs only the insights holder it was opened with.
  QWidget* scope = nullptr;
  // The same condition decides the trailing control in buildRow, so the two must change together.
  if (opportunityContextUuid) {
    scope = new QWidget();
    provideBorrowed<MarketInsightsCubit>(scope, cubit);
    auto* layout = new QVBoxLayout(scope);
    layout->setContentsMargins(0, 0, 0, 0);
  } else {
    scope = researchDialogScope(context, nullptr);
  }
  // Optional: with no loader above the context, the scope simply gets none.
  if (ArtworkLoader* loader = lookup<ArtworkLoader>(context)) provideBorrowed<ArtworkLoader>(scope, loader);

  // Requested before the drawer is built, so its first render reads the state as the call left it.
  // No page is passed here; load-more presses name theirs.
  detach(cubit->openRankingApps(trackedKeywordUuid, opportunityContextUuid, opportunityDay));

  // The drawer takes its close callback before there is a presenter, so the callback holds a
  // shared slot that is filled further down. Until then, or once the presenter is gone, closing
  // does nothing.
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  auto* drawer = new KeywordCompetitorDrawer({.trackedKeywordUuid = trackedKeywordUuid,
                                              .opportunityContextUuid = opportunityContextUuid,
                                              .opportunityDay = opportunityDay,
                                              .onClose =
                                                  [presenter] {
                                                    if (QvModalPresenter* shown = *presenter) shown->closeModal();
                                                  }},
                                             cubit, scope);
  // The scope must have a layout by now: the first branch installs one, and the widget from
  // researchDialogScope has to bring its own.
  scope->layout()->addWidget(drawer);
  *presenter = QvRightEdgeSurface::present(context, scope, KeywordCompetitorDrawer::kWidth,
                                          QStringLiteral("keywordCompetitorSurface"), QStringLiteral("Cerrar competidores"));
  // Focus moves only when a presenter came back, as otherwise nothing is on screen to receive it.
  if (*presenter) drawer->setFocus(Qt::OtherFocusReason);
  return *presenter;
}

}  // namespace

// The texts and the day are taken by value because a coroutine keeps its parameters in its own
// frame; references could outlive the caller's variables once it suspends.
Task<void> showKeywordCompetitorDrawer(QWidget* context, QString trackedKeywordUuid,
                                       std::optional<QString> opportunityContextUuid,
                                       std::optional<Instant> opportunityDay) {
  // A null context, a missing cubit and a drawer that could not be presented each end the task
  // quietly, so a caller cannot tell them from a normal close.
  if (!context) co_return;
  MarketInsightsCubit* cubit = lookup<MarketInsightsCubit>(context);
  if (!cubit) co_return;
  const QPointer<QvModalPresenter> shown(
      presentKeywordCompetitorDrawer(context, cubit, trackedKeywordUuid, opportunityContextUuid, opportunityDay));
  if (!shown) co_return;
  // The task finishes only after the presenter has closed, which lets a caller run its next step
  // after the drawer is gone.
  Task<void> closing = shown->waitClosed();
  co_await std::move(closing);
}

}  // namespace qv
