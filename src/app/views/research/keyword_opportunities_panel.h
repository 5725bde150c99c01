// The keyword opportunities card of the app overview and the detail panel of one opportunity.
// The server computes everything (score, category, reasons, suggested action); the client only
// labels and presents it. The detail slides in at the window's right edge, explains the
// opportunity with its recent positions and competitor evidence, and lets the user track the
// keyword in the active market context through KeywordsCubit, after checking once per opening
// whether it is tracked already; a check that got no answer can be asked again from the detail
// while its market is the one shown.
//
// Dates are written by hand as day/month/year from the instant's UTC fields (the generation time
// of the footer is first moved to local time).
#pragma once

#include "core/clock.h"
#include "core/task.h"
#include "entities/analytics/product_analytics_bo.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QFontMetrics>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QTimeZone;
class QVBoxLayout;

namespace qv {

class KeywordsCubit;
class QvButton;

// "Recuperar posiciones", "Acercarse al Top 3", … ; "Oportunidad" for an unknown category.
QString opportunityCategoryLabel(const QString& category);
// The text under "Acción sugerida"; a general hint for an unknown action.
QString opportunityActionText(const QString& recommendedAction);
// none → "Sin evidencia"; 0 → "No posiciona (confirmado)"; n → "Pos. n".
QString opportunityPositionLabel(std::optional<std::int64_t> position);
// Green from 70, amber from 45, grey below.
QColor opportunityScoreColor(double score);
// The points of the position history chart: x the entry's index, y 201 minus the position; none
// (a gap) for an entry without a position or with 0.
QList<std::optional<QPointF>> opportunityHistoryPoints(const QList<std::optional<std::int64_t>>& history);
// One label per entry: "-Nd: …" counted back from the last entry, which reads "Fecha elegida: …".
QStringList opportunityHistoryLabels(const QList<std::optional<std::int64_t>>& history);

// A small bordered chip on light grey: the label, " · " and the value.
class MetricChip final : public QFrame {
  Q_OBJECT

 public:
  MetricChip(const QString& label, const QString& value, QWidget* parent = nullptr);
  QString text() const;

 private:
  QLabel* m_text;
};

// One opportunity of the list: its score badge, the keyword, a line of facts and a chevron. A click
// anywhere runs `onPressed`.
class OpportunityRow final : public QWidget {
  Q_OBJECT

 public:
  OpportunityRow(KeywordOpportunityBo opportunity, std::function<void()> onPressed, QWidget* parent = nullptr);

  static QString position(std::optional<std::int64_t> value) { return opportunityPositionLabel(value); }
  // The line under the keyword.
  static QString facts(const KeywordOpportunityBo& opportunity);
  // The facts line cut to `width` with "…": the position, its last part, stays whole while the
  // line can hold it; what goes is the start of the line.
  static QString factsFitting(const KeywordOpportunityBo& opportunity, const QFontMetrics& metrics, int width);

  const KeywordOpportunityBo& opportunity() const { return m_opportunity; }
  void press();
  // Under the pointer, or reached with the keyboard: focus the window hands out on activation
  // does not light a row up.
  bool highlighted() const { return underMouse() || m_keyboardFocus; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  KeywordOpportunityBo m_opportunity;
  std::function<void()> m_onPressed;
  QLabel* m_keyword = nullptr;
  QLabel* m_facts = nullptr;
  bool m_keyboardFocus = false;
};

class KeywordOpportunitiesPanel final : public QFrame {
  Q_OBJECT

 public:
  struct Params {
    QList<KeywordOpportunityBo> opportunities{};  // in the server's order
    std::int64_t opportunityCount = 0;
    QString storefront{};
    Instant generatedAt{};
    std::optional<Instant> day{};                    // the last opportunity day, UTC
    std::optional<std::int64_t> analyzedCount{};     // candidates analysed that day
    std::optional<QString> marketContextUuid{};      // the workspace's active market context
    std::optional<QString> storeAppId{};

    bool operator==(const Params&) const = default;
  };

  // The panel as the app overview builds it from a visibility overview.
  static Params paramsFor(const AppVisibilityOverviewBo& overview, std::optional<QString> marketContextUuid);
  // Day/month/year with two-digit day and month, from the instant's UTC fields.
  static QString date(Instant instant);
  // The same for the local day of `instant` in `zone` (the footer's generation time).
  static QString localDate(Instant instant, const QTimeZone& zone);

  explicit KeywordOpportunitiesPanel(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  QString subtitle() const;
  QString footer() const;
  // The empty text, or an empty string while opportunities are listed.
  QString emptyText() const;
  QList<OpportunityRow*> rows() const;

 private:
  void rebuild();

  Params m_params;
  QLabel* m_subtitle;
  QLabel* m_footer;
  QVBoxLayout* m_bodyColumn;
  QWidget* m_body = nullptr;
};

// The detail of one opportunity at the right edge of the window; closed by its close button or a
// click on the dimmed backdrop.
class OpportunityDetail final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    KeywordOpportunityBo opportunity;
    std::optional<QString> marketContextUuid;
    QString storefront;
    std::optional<QString> storeAppId;
    std::optional<Instant> day;
    std::function<void()> onClose;
  };

  static constexpr int kWidth = 480;
  static constexpr int kPadding = 24;

  // `cubit` may be null (no keyword holder above): nothing can be checked or tracked then.
  OpportunityDetail(Params params, KeywordsCubit* cubit, QWidget* parent = nullptr);

  // The tracking check: none while it runs, then its answer (true, false, or none: unknown).
  const std::optional<std::optional<bool>>& trackingCheck() const { return m_check; }

  QvButton* trackButton() const { return m_track; }
  // "Reintentar comprobación": shown while the check got no answer and its market is shown.
  QvButton* retryCheckButton() const { return m_retryCheck; }
  QvButton* closeButton() const { return m_close; }
  QvButton* competitorsButton() const { return m_competitors; }
  QLabel* errorLabel() const { return m_error; }
  // A collapsible section by its title ("Ver evolución", "Evidencia competitiva"); null when absent.
  QWidget* section(const QString& title) const;

 private:
  void render();
  void startCheck();
  void retryCheck();
  void track();
  void close();
  // The error line of this detail's own check or track that just failed (`failed`), else none.
  std::optional<QString> ownFailure(bool failed) const;

  Params m_params;
  QPointer<KeywordsCubit> m_cubit;
  std::optional<std::optional<bool>> m_check;
  // Only a failure of this opportunity's own check or track shows: the holder's statuses outlive
  // the detail that set them.
  std::optional<QString> m_failure;
  QvButton* m_close = nullptr;
  QvButton* m_competitors = nullptr;
  QvButton* m_track = nullptr;
  QvButton* m_retryCheck = nullptr;
  QLabel* m_error = nullptr;
};

// Opens the detail of `opportunity` over `context`'s window with the holders `context` sees;
// completes when it closes.
Task<void> showOpportunity(QWidget* context, KeywordOpportunityBo opportunity, std::optional<QString> marketContextUuid,
                           QString storefront, std::optional<QString> storeAppId, std::optional<Instant> day);

}  // namespace qv
