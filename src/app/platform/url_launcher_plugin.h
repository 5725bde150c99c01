// Opens pages in the system browser.
#pragma once

#include <QUrl>

namespace qv {

class UrlLauncherPlugin {
 public:
  static constexpr const char* kChannel = "quorvanta/url_launcher";
  virtual ~UrlLauncherPlugin() = default;
  // False when the platform could not hand the URL to a browser.
  virtual bool openUrl(const QUrl& url) = 0;
};

}  // namespace qv
