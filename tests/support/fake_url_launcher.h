// A URL launcher that records what it was asked to open and answers as told.
#pragma once

#include "platform/url_launcher_plugin.h"

#include <QList>

#include <memory>
#include <stdexcept>

namespace qv::test {

class FakeUrlLauncher final : public UrlLauncherPlugin {
 public:
  enum class Outcome { opened, refused, thrown };

  static std::shared_ptr<FakeUrlLauncher> create() { return std::make_shared<FakeUrlLauncher>(); }

  void setOutcome(Outcome outcome) { m_outcome = outcome; }
  const QList<QUrl>& opened() const { return m_opened; }

  bool openUrl(const QUrl& url) override {
    m_opened.append(url);
    if (m_outcome == Outcome::thrown) throw std::runtime_error("launcher failed");
    return m_outcome == Outcome::opened;
  }

 private:
  Outcome m_outcome = Outcome::opened;
  QList<QUrl> m_opened;
};

}  // namespace qv::test
