/*
 * Stacks the brand, the name with its version, a purpose line and a close button in one centred
 * column. Everything is built in the constructor and nothing is updated later; the widgets are
 * children of the dialog and are deleted with it. The dialog does not close itself: the close
 * button gets the caller's onClose.
 */
#include "views/home/about_dialog.h"

#include "views/components/qv_brand.h"
#include "views/components/qv_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

AboutDialog::AboutDialog(Params params, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("aboutDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* brand = new QvBrand({.size = kBrandSize}, this);
  brand->setObjectName(QStringLiteral("aboutBrand"));
  column->addWidget(brand, 0, Qt::AlignHCenter);

  QLabel* name = createQvTextLabel(tokens::headlineLarge, QStringLiteral("Quorvanta 1.0.0"), this);
  name->setObjectName(QStringLiteral("aboutName"));
  name->setAlignment(Qt::AlignHCenter);
  column->addWidget(name);

  QLabel* purpose = createQvTextLabel(tokens::bodyMedium, tokens::secondaryText, this);
  purpose->setText(QStringLiteral("Información ASO para tomar mejores decisiones."));
  purpose->setObjectName(QStringLiteral("aboutPurpose"));
  purpose->setAlignment(Qt::AlignHCenter);
  purpose->setWordWrap(true);
  column->addWidget(purpose);

  // Added to the column's own spacing, so the button stands further off than the texts do from
  // each other.
  column->addSpacing(8);
  m_close = createQvCloseButton(params.onClose, this);
  m_close->setObjectName(QStringLiteral("aboutClose"));
  column->addWidget(m_close, 0, Qt::AlignHCenter);
}

}  // namespace qv
