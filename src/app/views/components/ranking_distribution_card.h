// The card beside the ranking chart that shows how the tracked keywords spread over position
// bands: a ring with one section per band and the total in its hole, and a legend of counts and
// shares. "Sin datos" when there is nothing to spread.
#pragma once

#include "views/components/qv_distribution_segment.h"

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace qv {

enum class RankingDistributionVariant { donut };

class RankingDistributionCard final : public QFrame {
  Q_OBJECT

 public:
  struct Params {
    QList<QvDistributionSegment> segments;
    int total;
    QString caption;  // under the total
    RankingDistributionVariant variant = RankingDistributionVariant::donut;
    bool operator==(const Params&) const = default;
  };

  static constexpr int kRingSide = 150;
  static constexpr int kRingThickness = 18;
  static constexpr int kHoleRadius = 48;

  explicit RankingDistributionCard(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // "3 · 37.5%": the count and its share of `total` with one decimal.
  static QString shareText(int count, int total);
  // "Top 1–3: 3, Top 4–10: 1": the ring's accessibility label.
  static QString ringLabel(const QList<QvDistributionSegment>& segments);

  QWidget* ring() const { return m_ring; }
  QLabel* emptyLabel() const { return m_empty; }
  // The legend rows' right-hand texts, in segment order.
  QStringList legendShares() const;

 private:
  class Ring;
  void rebuild();

  Params m_params;
  QVBoxLayout* m_content;
  QWidget* m_body = nullptr;
  QWidget* m_ring = nullptr;
  QLabel* m_empty = nullptr;
  QList<QLabel*> m_shares;
};

}  // namespace qv
