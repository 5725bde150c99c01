// One competing app's picture in a keyword row: its artwork scaled to cover a rounded square, or
// a light grey square with the apps glyph (or a short text) while there is none or it cannot be
// loaded; a radius of half the size makes it a circle. With a store id a click opens the app's
// store page through `onOpen`; without one it does not react.
// The artwork comes from the ArtworkLoader above the widget, when there is one; a picture built
// before it stands in its window asks once it is shown.
#pragma once

#include "entities/research/keyword_competitor_preview_bo.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv {

class CompetitorArtwork final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    KeywordCompetitorPreviewBo preview;
    int size;
    qreal radius;
    QString tooltip;
    std::function<void(const QString& storeAppId)> onOpen = {};
    // Drawn in place of the apps glyph while there is no artwork.
    std::optional<QString> fallbackText = {};
  };

  explicit CompetitorArtwork(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  bool opensStore() const { return m_params.preview.storeAppId.has_value(); }
  bool hasArtwork() const { return m_artwork.has_value(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // False when no loader is reachable yet.
  bool load();

  Params m_params;
  std::optional<QPixmap> m_artwork;
  bool m_requested = false;
};

}  // namespace qv
