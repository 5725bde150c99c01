// Loads the academy's PDF library at the first viewer and makes viewers from it.
#include "views/academy/academy_pdf_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <stdexcept>

namespace qv {
namespace {

// The library stays loaded for the life of the process once it was.
CreateAcademyPdfView loadModule() {
  QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QV_ACADEMY_PDF_MODULE_NAME)));
  library.setLoadHints(QLibrary::PreventUnloadHint);
  auto create = reinterpret_cast<CreateAcademyPdfView>(library.resolve(QV_ACADEMY_PDF_MODULE_SYMBOL));
  if (!create) throw std::runtime_error("the PDF viewer cannot be loaded: " + library.errorString().toStdString());
  return create;
}

}  // namespace

QWidget* createAcademyPdfView(AcademyPdfView::Params params, QWidget* parent) {
  static const CreateAcademyPdfView create = loadModule();
  return create(&params, parent);
}

}  // namespace qv
