// The workspace's loading page.
#include "views/workspace/experience_loading.h"

#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_tokens.h"

#include <QVBoxLayout>

namespace qv {

ExperienceLoading::ExperienceLoading(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette page = palette();
  // Auto-fill paints with the palette's Window role, so this colour becomes the background.
  page.setColor(QPalette::Window, tokens::pageBackground);
  setPalette(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The alignment keeps the indicator at its own size in the middle; without it the layout would
  // stretch it over the page.
  layout->addWidget(new QvActivityIndicator(kIndicatorSize, 0, this), 0, Qt::AlignCenter);
}

}  // namespace qv
