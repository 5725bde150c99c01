// The page shown once start-up is ready, until the root view exists.
#include "bootstrap/root_placeholder_page.h"

#include "views/components/qv_brand.h"
#include "views/components/qv_tokens.h"

#include <QVBoxLayout>

namespace qv {

RootPlaceholderPage::RootPlaceholderPage(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, tokens::pageBackground);
  setPalette(page);
  setAccessibleName(QString::fromLatin1(kRoute));

  auto* brand = new QvBrand({.size = 72}, this);
  brand->setObjectName(QStringLiteral("rootPlaceholderBrand"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  layout->addWidget(brand, 0, Qt::AlignCenter);
  layout->addStretch(1);
}

}  // namespace qv
