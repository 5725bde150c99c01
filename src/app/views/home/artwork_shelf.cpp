// Loading and keeping the sidebar rows' images.
#include "views/home/artwork_shelf.h"

#include "core/task.h"
#include "services/images/artwork_loader.h"
#include "views/navigation/view_scope.h"

namespace qv {

ArtworkShelf::ArtworkShelf(QWidget* context, std::function<void()> onArrived)
    : QObject(context), m_context(context), m_onArrived(std::move(onArrived)) {}

std::optional<QPixmap> ArtworkShelf::image(const QString& address) {
  if (const auto found = m_images.constFind(address); found != m_images.cend()) return *found;
  if (m_asked.contains(address) || !m_context) return std::nullopt;
  ArtworkLoader* loader = lookup<ArtworkLoader>(m_context);
  if (!loader) return std::nullopt;
  m_asked.insert(address);
  detach([](QPointer<ArtworkShelf> self, QPointer<ArtworkLoader> loader, QString address) -> Task<void> {
    auto loading = loader->load(address);
    std::optional<QPixmap> image = co_await std::move(loading);
    if (self) self->arrived(address, std::move(image));
  }(QPointer<ArtworkShelf>(this), QPointer<ArtworkLoader>(loader), address));
  return std::nullopt;
}

void ArtworkShelf::arrived(const QString& address, std::optional<QPixmap> image) {
  if (!image || image->isNull()) return;
  m_images.insert(address, *image);
  // Told once per turn of the event loop, never from inside image(): a cached image may come
  // back before image() has returned.
  if (m_notifying) return;
  m_notifying = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_notifying = false;
        if (m_onArrived) m_onArrived();
      },
      Qt::QueuedConnection);
}

}  // namespace qv
