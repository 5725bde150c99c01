/*
 * Sets up the same base dialog for a free message, differing from the error report only in the
 * values it passes.
 */
#include "views/home/feedback_dialog.h"

namespace qv {

// The e-mail goes in as given, even when empty, because only `std::nullopt` means none here.
// `reporting` is passed as a plain pointer, so this constructor takes no ownership of it.
FeedbackDialog::FeedbackDialog(Params params, QWidget* parent)
    : ReportingTextDialog({.title = QStringLiteral("Enviar feedback"),
                           .subtitle = std::nullopt,
                           .email = params.email,
                           .fieldLabel = QStringLiteral("Tu mensaje"),
                           .fieldHint = QStringLiteral("Cuéntanos qué mejorarías o qué necesitas."),
                           .minLines = 5,
                           .maxLines = 9,
                           .submitLabel = QStringLiteral("Enviar"),
                           .ctrlEnterSends = false,
                           .reporting = params.reporting,
                           .onClose = std::move(params.onClose),
                           .onSubmit = std::move(params.onSubmit)},
                          parent) {
  setObjectName(QStringLiteral("feedbackDialog"));
}

}  // namespace qv
