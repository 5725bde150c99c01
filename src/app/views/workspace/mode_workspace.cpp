// The per-mode root and its page.
#include "views/workspace/mode_workspace.h"

#include "views/components/qv_overlay_layer.h"

#include <QVBoxLayout>

namespace qv {

ModeWorkspace::ModeWorkspace(ExperienceMode mode, QString ownerScope, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_ownerScope(std::move(ownerScope)) {
  setObjectName(QStringLiteral("modeWorkspace"));
  // First, before the holders: what was opened over this owner's data closes before they go.
  QvOverlayLayer::markScope(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void ModeWorkspace::setPage(QWidget* page) {
  delete m_page;
  m_page = page;
  if (!page) return;
  page->setParent(this);
  layout()->addWidget(page);
}

}  // namespace qv
