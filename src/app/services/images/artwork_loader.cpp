// Resource and network loading of artwork, and its bounded least-recently-used cache.
#include "services/images/artwork_loader.h"

#include "services/images/image_cache_limits.h"
#include "core/async_event.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

namespace qv {

namespace {

// A stalled image host must not leave a placeholder spinning for ever.
constexpr int kTransferTimeoutMs = 15'000;
// Artwork is small; anything larger is not an icon and is not decoded.
constexpr qint64 kMaxDownloadBytes = 8 * 1024 * 1024;

std::int64_t sizeOf(const QPixmap& pixmap) {
  return std::int64_t(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth() / 8);
}

}  // namespace

ArtworkLoader::Limits ArtworkLoader::defaultLimits() { return {kImageCacheMaxImages, kImageCacheMaxBytes}; }

ArtworkLoader::ArtworkLoader(QObject* parent) : ArtworkLoader(defaultLimits(), parent) {}

ArtworkLoader::ArtworkLoader(Limits limits, QObject* parent) : QObject(parent), m_limits(limits) {
  // No cookies are kept or sent to image hosts.
  m_network.setCookieJar(nullptr);
}

ArtworkLoader::~ArtworkLoader() {
  // Aborting finishes each reply, which wakes its waiter before the network access goes.
  for (QNetworkReply* reply : m_network.findChildren<QNetworkReply*>()) reply->abort();
}

struct ArtworkLoader::Flight {
  AsyncEvent done;
  std::optional<QPixmap> pixmap;
};

Task<std::optional<QPixmap>> ArtworkLoader::load(QString address) {
  address = address.trimmed();
  if (address.isEmpty()) co_return std::nullopt;
  if (auto hit = cached(address)) co_return hit;
  if (address.startsWith(QStringLiteral("assets/"))) {
    QPixmap pixmap(QStringLiteral(":/") + address);
    if (pixmap.isNull()) co_return std::nullopt;
    remember(address, pixmap);
    co_return pixmap;
  }
  std::shared_ptr<Flight> flight = m_inFlight.value(address);
  if (!flight) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
      co_return std::nullopt;
    flight = std::make_shared<Flight>();
    m_inFlight.insert(address, flight);
    detach(fetch(address, url, flight));
  }
  // The flight outlives the loader: aborted by its destructor, it still ends, with none.
  if (!flight->done.isSet()) co_await flight->done.wait();
  // A copy for each waiter: returning the member itself would move it away from the next one.
  co_return std::as_const(flight->pixmap);
}

Task<void> ArtworkLoader::fetch(QString address, QUrl url, std::shared_ptr<Flight> flight) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(kTransferTimeoutMs);
  ++m_requestsSent;
  QPointer<QNetworkReply> reply = m_network.get(request);
  const QPointer<ArtworkLoader> self(this);
  auto finished = std::make_shared<AsyncEvent>();
  connect(reply, &QNetworkReply::finished, reply, [finished] { finished->set(); });
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxDownloadBytes && reply) reply->abort();
  });
  // The loader going aborts the reply, which still finishes.
  co_await finished->wait();
  if (reply) {
    reply->deleteLater();
    QPixmap pixmap;
    if (reply->error() == QNetworkReply::NoError && pixmap.loadFromData(reply->readAll()) && !pixmap.isNull())
      flight->pixmap = pixmap;
  }
  if (self) {
    if (flight->pixmap) self->remember(address, *flight->pixmap);
    if (self->m_inFlight.value(address) == flight) self->m_inFlight.remove(address);
  }
  flight->done.set();
}

std::optional<QPixmap> ArtworkLoader::cached(const QString& address) {
  const auto found = m_entries.constFind(address);
  if (found == m_entries.constEnd()) return std::nullopt;
  m_order.remove(address);
  m_order.push_front(address);
  return found->pixmap;
}

void ArtworkLoader::remember(const QString& address, const QPixmap& pixmap) {
  const std::int64_t bytes = sizeOf(pixmap);
  if (bytes > m_limits.maxBytes || m_limits.maxImages <= 0) return;
  if (const auto old = m_entries.constFind(address); old != m_entries.constEnd()) {
    m_bytes -= old->bytes;
    m_entries.erase(old);
    m_order.remove(address);
  }
  m_entries.insert(address, {pixmap, bytes});
  m_order.push_front(address);
  m_bytes += bytes;
  while (int(m_order.size()) > m_limits.maxImages || m_bytes > m_limits.maxBytes) {
    const QString oldest = m_order.back();
    m_order.pop_back();
    m_bytes -= m_entries.value(oldest).bytes;
    m_entries.remove(oldest);
  }
}

}  // namespace qv
