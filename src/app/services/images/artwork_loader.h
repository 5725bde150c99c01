// Loads store artwork and other third-party images for the views: "assets/" addresses from the
// application's resources, anything else fetched without credentials over a network access of
// its own, so none of the backend's interceptors, cookies or tokens ever reach another host.
// One request per address is in flight at a time: every view asking for an address already
// being fetched waits for that fetch and gets its image.
#pragma once

#include "core/task.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>

namespace qv {

class ArtworkLoader final : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    int maxImages;
    std::int64_t maxBytes;
  };
  // The bounds of `services/images/image_cache_limits.h`.
  static Limits defaultLimits();

  explicit ArtworkLoader(QObject* parent = nullptr);
  ArtworkLoader(Limits limits, QObject* parent);
  // Fetches still running end with none.
  ~ArtworkLoader() override;

  // The image at `address`, or none when it is missing, cannot be fetched or does not decode.
  // Decoded images are kept (the least recently used goes first past the limits).
  Task<std::optional<QPixmap>> load(QString address);

  int cachedImages() const { return int(m_order.size()); }
  std::int64_t cachedBytes() const { return m_bytes; }
  // Network requests sent since the loader was made, and those still running.
  int requestsSent() const { return m_requestsSent; }
  int requestsInFlight() const { return int(m_inFlight.size()); }

 private:
  struct Entry {
    QPixmap pixmap;
    std::int64_t bytes = 0;
  };
  struct Flight;

  // One network fetch of `address`, shared by everyone waiting on `flight`.
  Task<void> fetch(QString address, QUrl url, std::shared_ptr<Flight> flight);

  void remember(const QString& address, const QPixmap& pixmap);
  std::optional<QPixmap> cached(const QString& address);

  Limits m_limits;
  QNetworkAccessManager m_network;
  std::list<QString> m_order;  // most recently used first
  QHash<QString, Entry> m_entries;
  std::int64_t m_bytes = 0;
  QHash<QString, std::shared_ptr<Flight>> m_inFlight;
  int m_requestsSent = 0;
};

}  // namespace qv
