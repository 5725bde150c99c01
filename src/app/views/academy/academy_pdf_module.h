// The academy's PDF viewer lives in a library of its own (QtPdf, libqpdf and the stack under
// them), loaded when the first viewer is made rather than by every start of the program.
#pragma once

#include "views/academy/academy_pdf_view.h"

#define QV_ACADEMY_PDF_MODULE_NAME "quorvanta_academy_pdf"
#define QV_ACADEMY_PDF_MODULE_SYMBOL "quorvanta_create_academy_pdf_view"

// A new AcademyPdfView made from `*params` (moved from), owned by `parent`.
extern "C" Q_DECL_EXPORT QWidget* quorvanta_create_academy_pdf_view(qv::AcademyPdfView::Params* params,
                                                                    QWidget* parent);

namespace qv {

using CreateAcademyPdfView = QWidget* (*)(AcademyPdfView::Params*, QWidget*);

// The viewer, from the PDF library next to the program, loaded on the first call. Callers in this
// library see it only as a QWidget and hear from it through `params`: a call of one of
// AcademyPdfView's own functions from here would need the PDF library at load time again.
// Throws std::runtime_error when the library cannot be loaded.
QWidget* createAcademyPdfView(AcademyPdfView::Params params, QWidget* parent = nullptr);

}  // namespace qv
