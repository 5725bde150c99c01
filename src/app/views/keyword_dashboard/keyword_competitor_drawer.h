// The competitor drawer: the apps ranking for one tracked keyword in the active market (or, opened
// from an opportunity, on that opportunity's day), in a side panel at the window's right edge.
// Its content lives in MarketInsightsState; the drawer only shows it and asks for pages.
#pragma once

#include "core/clock.h"
#include "core/task.h"
#include "entities/insights/market_insights_bo.h"
#include "state/insights/market_insights_state.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QBoxLayout;
class QVBoxLayout;

namespace qv {

class MarketInsightsCubit;
class QvButton;
class QvIconButton;
class QvProgressBar;

class KeywordCompetitorDrawer final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString trackedKeywordUuid;
    std::optional<QString> opportunityContextUuid = {};  // set when opened from an opportunity
    std::optional<Instant> opportunityDay = {};          // that opportunity's UTC day
    std::function<void()> onClose = {};
  };

  // What the drawer shows for a state, the first that applies: the opportunity's market is no
  // longer the active one; the panel of this keyword; a spinner while nothing failed; the error.
  enum class View { marketChanged, panel, loading, error };

  static constexpr int kWidth = 520;

  static View viewFor(const MarketInsightsState& state, const Params& params);

  // The header's lines under the keyword: storefront and count, the last evidence, and for an
  // opportunity's day the note on what the positions mean.
  static QStringList headerLines(const RankingAppsPanelBo& panel, bool opportunityDay,
                                 const QTimeZone& zone = QTimeZone::systemTimeZone());
  // Year-month-day hour:minute:second in `zone`.
  static QString evidenceTime(Instant at, const QTimeZone& zone);
  // The position, or `index` + 1 when the server sent none.
  static int shownPosition(const RankingAppBo& app, int index);
  static QString rowTitle(const RankingAppBo& app);
  static QString rowSubtitle(const RankingAppBo& app, int index);
  // The page holds fewer apps than the server counted.
  static bool hasMore(const RankingAppsPanelBo& panel);

  // `cubit` may be null: the drawer then shows its spinner and asks for nothing.
  KeywordCompetitorDrawer(Params params, MarketInsightsCubit* cubit, QWidget* parent = nullptr);

  View view() const { return m_view; }
  // Null unless the panel is shown (the button: unless there is more to load).
  QvButton* moreButton() const;
  QvIconButton* closeButton() const { return m_close; }
  // The rows of the list, in order.
  QList<QWidget*> rows() const;

 private:
  void render();
  void renderPanel(const MarketInsightsState& state);
  void appendRows(const RankingAppsPanelBo& panel, int from);
  QWidget* buildRow(const RankingAppBo& app, int index, const RankingAppsPanelBo& panel, QWidget* parent);
  QWidget* centred(const QString& message, bool retry);
  void replaceBody(QWidget* body);
  void dismiss();
  void load(int page);

  Params m_params;
  QPointer<MarketInsightsCubit> m_cubit;
  View m_view = View::loading;
  QVBoxLayout* m_column = nullptr;
  QWidget* m_body = nullptr;
  // Parts of the panel view, kept while the same keyword's pages grow.
  std::shared_ptr<const RankingAppsPanelBo> m_shownPanel;
  QLabel* m_keyword = nullptr;
  QList<QLabel*> m_lines;
  QvIconButton* m_close = nullptr;
  QvProgressBar* m_progress = nullptr;
  QLabel* m_error = nullptr;
  QLabel* m_empty = nullptr;
  QWidget* m_list = nullptr;
  QBoxLayout* m_listLayout = nullptr;
  QvButton* m_more = nullptr;
};

// Opens the drawer of the keyword's ranking apps over `context`'s window and asks
// MarketInsightsCubit (taken from above `context`) for their first page; with an opportunity
// context and day, for that day's result page. Completes when the drawer closes.
Task<void> showKeywordCompetitorDrawer(QWidget* context, QString trackedKeywordUuid,
                                       std::optional<QString> opportunityContextUuid = std::nullopt,
                                       std::optional<Instant> opportunityDay = std::nullopt);

}  // namespace qv
