// The root of one experience mode's part of the workspace: it provides that mode's state holders
// to the page below it and knows the owner scope they were given. A mode switch replaces it whole,
// and a sign-out or an expiry takes it with the workspace: it is an overlay scope, so every dialog,
// sheet, menu, popover, side panel and toast opened from inside it closes when it goes.
#pragma once

#include "entities/experience/experience_mode.h"

#include <QString>
#include <QWidget>

namespace qv {

class ModeWorkspace final : public QWidget {
  Q_OBJECT

 public:
  ModeWorkspace(ExperienceMode mode, QString ownerScope, QWidget* parent = nullptr);

  ExperienceMode mode() const { return m_mode; }
  // The owner key, with "#demo" in demo mode: demo data never shares a cache entry, a preference
  // or the MCP settings with the owner's own data.
  const QString& ownerScope() const { return m_ownerScope; }

  // Shows `page`, which the workspace takes over.
  void setPage(QWidget* page);
  QWidget* page() const { return m_page; }

 private:
  ExperienceMode m_mode;
  QString m_ownerScope;
  QWidget* m_page = nullptr;
};

}  // namespace qv
