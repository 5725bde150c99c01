// Opens URLs through the desktop's default handler.
#pragma once

#include "platform/url_launcher_plugin.h"

#include <QDesktopServices>

namespace qv::host {

class QtUrlLauncherPlugin final : public UrlLauncherPlugin {
 public:
  bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace qv::host

namespace qv {
using host::QtUrlLauncherPlugin;
}
