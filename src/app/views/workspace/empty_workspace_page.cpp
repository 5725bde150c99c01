// An empty page on the workspace background.
#include "views/workspace/empty_workspace_page.h"

#include "views/components/qv_tokens.h"

namespace qv {

EmptyWorkspacePage::EmptyWorkspacePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("emptyWorkspacePage"));
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, tokens::pageBackground);
  setPalette(page);
}

}  // namespace qv
