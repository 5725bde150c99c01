// The daily rating history of the ratings tab: bars of the ratings of the current version
// ("total") or a line of the average rating, one slot per calendar day of the range, with the
// app's version releases as dashed amber lines. Days without a measurement stay empty; a later
// point of a day replaces an earlier one.
#pragma once

#include "entities/insights/market_insights_bo.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qv {

class RatingHistoryPlot;

class RatingHistoryChart final : public QFrame {
  Q_OBJECT

 public:
  struct Params {
    std::shared_ptr<const RatingsSummaryBo> summary;
    QString metric;  // "total" or "average"
    std::optional<Instant> fromUtc = {};
    std::optional<Instant> toUtc = {};
    bool operator==(const Params&) const = default;
  };

  RatingHistoryChart(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // UTC midnights from the day of the start (else of the first point) to the day of the end
  // (else of the last point); empty when neither end can be found or the end comes first.
  static QList<Instant> dayList(const QList<RatingHistoryPointBo>& history, std::optional<Instant> fromUtc,
                                std::optional<Instant> toUtc);
  // The value of each day; the last point of a day wins, also when it has no value.
  static QList<std::optional<double>> dayValues(const QList<RatingHistoryPointBo>& history, const QList<Instant>& days);
  // 1 for up to 14 days, 7 up to 31, else 14.
  static int labelStep(int days);
  static QString title(const QString& metric);
  static QString accessibleLabel(const QList<std::optional<double>>& values);

  QLabel* titleLabel() const { return m_title; }
  // Null while the empty text is shown.
  RatingHistoryPlot* plot() const { return m_plot; }
  QLabel* emptyLabel() const { return m_empty; }
  // Null without version markers.
  QLabel* versionsLabel() const { return m_versions; }

 private:
  void rebuild();

  Params m_params;
  QLabel* m_title;
  QVBoxLayout* m_body;
  RatingHistoryPlot* m_plot = nullptr;
  QLabel* m_empty = nullptr;
  QLabel* m_versions = nullptr;
};

}  // namespace qv
