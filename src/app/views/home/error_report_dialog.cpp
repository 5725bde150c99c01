/*
 * Configures the shared text dialog with fixed wording, the support code and the caller's
 * callbacks, and adds no behaviour of its own.
 */
#include "views/home/error_report_dialog.h"

namespace qv {

// The code is appended unchecked, so "A1" gives "Código A1" and an empty one leaves the bare
// prefix. `params` is this constructor's own object, so its callbacks can be moved out.
ErrorReportDialog::ErrorReportDialog(Params params, QWidget* parent)
    : ReportingTextDialog({.title = QStringLiteral("Informar de un error"),
                           .subtitle = QStringLiteral("Código ") + params.supportCode,
                           .email = std::nullopt,
                           .fieldLabel = QStringLiteral("Información adicional"),
                           .fieldHint = QStringLiteral("¿Qué estabas haciendo cuando ocurrió?"),
                           .minLines = 4,
                           .maxLines = 8,
                           .submitLabel = QStringLiteral("Informar"),
                           .ctrlEnterSends = true,
                           .reporting = params.reporting,
                           .onClose = std::move(params.onClose),
                           .onSubmit = std::move(params.onSubmit)},
                          parent) {
  setObjectName(QStringLiteral("errorReportDialog"));
}

}  // namespace qv
