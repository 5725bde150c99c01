// Loading, painting and opening of a competitor's picture.
#include "views/components/competitor_artwork.h"

#include "core/task.h"
#include "services/images/artwork_loader.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace qv {

namespace {

// Shows a picture that arrives asynchronously, with a placeholder until then. The constructor asks
// for it at once, and each show event tries again until a loader has been found. A finished load
// stores the pixmap and schedules a repaint, and painting picks picture, text or glyph from what
// is present at that moment.
constexpr qreal kCompetitorArtworkGlyph = 15;
constexpr tokens::TextStyle kCompetitorArtworkTextStyle{13, 600, 16, tokens::secondaryText};

}  // namespace

CompetitorArtwork::CompetitorArtwork(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setFixedSize(m_params.size, m_params.size);
  setToolTip(qvPlainToolTip(m_params.tooltip));
  setAccessibleName(m_params.preview.name);
  if (opensStore()) setCursor(Qt::PointingHandCursor);
  m_requested = load();
}

void CompetitorArtwork::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The flag records that the request was made, not that it succeeded, so a failed load is not
  // repeated when the widget is shown again.
  if (!m_requested) m_requested = load();
}

void CompetitorArtwork::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), m_params.radius, m_params.radius);
  if (m_artwork) {
    // The middle square of the picture, so that it covers the box.
    const QSizeF source = m_artwork->size();
    // A 300 by 200 picture gives a side of 200 and a crop starting at x = 50, so it is scaled
    // without distortion.
    const qreal side = std::min(source.width(), source.height());
    const QRectF crop((source.width() - side) / 2, (source.height() - side) / 2, side, side);
    painter.setClipPath(clip);
    painter.drawPixmap(QRectF(rect()), *m_artwork, crop);
    return;
  }
  painter.fillPath(clip, tokens::disabledFill);
  if (m_params.fallbackText) {
    painter.setPen(tokens::secondaryText);
    painter.setFont(QvTheme::font(kCompetitorArtworkTextStyle));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, *m_params.fallbackText);
    return;
  }
  // A box of 40 gets an inset of 12.5 on each side. The lower bound of 0 keeps the glyph within
  // boxes smaller than itself.
  const qreal inset = std::max<qreal>(0, (m_params.size - kCompetitorArtworkGlyph) / 2);
  paintQvIcon(painter, QvIcon::apps, QRectF(rect()).adjusted(inset, inset, -inset, -inset), tokens::secondaryText);
}

void CompetitorArtwork::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the picture cancels the click.
  if (!opensStore() || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  // Copies: opening may rebuild the row this picture stands in.
  const auto open = m_params.onOpen;
  const QString storeAppId = *m_params.preview.storeAppId;
  if (open) open(storeAppId);
}

bool CompetitorArtwork::load() {
  // With no address there is nothing to wait for, so this counts as requested and stops further
  // attempts.
  if (!m_params.preview.artworkUrl) return true;
  ArtworkLoader* loader = parentWidget() ? lookup<ArtworkLoader>(parentWidget()) : nullptr;
  if (!loader) return false;
  // The lambda captures nothing: a coroutine keeps its parameters alive across a suspension, but
  // not the lambda object that would hold captures.
  detach([](QPointer<CompetitorArtwork> self, QPointer<ArtworkLoader> loader, QString address) -> Task<void> {
    if (!loader) co_return;
    const std::optional<QPixmap> pixmap = co_await loader->load(std::move(address));
    // The widget may have been destroyed during the wait, so the guarded pointer is checked before
    // use. A failed or empty result leaves the placeholder in place.
    if (!self || !pixmap || pixmap->isNull()) co_return;
    self->m_artwork = *pixmap;
    self->update();
  }(QPointer<CompetitorArtwork>(this), QPointer<ArtworkLoader>(loader), m_params.preview.artworkUrl->toString(QUrl::FullyEncoded)));
  return true;
}

}  // namespace qv
