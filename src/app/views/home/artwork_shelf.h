// The images of the sidebar's app rows: each address asked once of the ArtworkLoader the view
// tree provides and kept while the home page lives. An address that cannot be loaded stays
// without image, so its row keeps the apps icon; without a loader nothing is asked.
#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv {

class ArtworkShelf final : public QObject {
  Q_OBJECT

 public:
  // `onArrived` runs after images have come in, once per turn of the event loop.
  ArtworkShelf(QWidget* context, std::function<void()> onArrived);

  // The image of `address` once it has come in; asks for it the first time.
  std::optional<QPixmap> image(const QString& address);

 private:
  void arrived(const QString& address, std::optional<QPixmap> image);

  QPointer<QWidget> m_context;
  std::function<void()> m_onArrived;
  QHash<QString, QPixmap> m_images;
  QSet<QString> m_asked;
  bool m_notifying = false;
};

}  // namespace qv
