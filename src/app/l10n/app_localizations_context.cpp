// Error texts looked up through the widget's localisation scope.
#include "l10n/app_localizations_context.h"

#include "l10n/app_localizations.h"

namespace qv {

QString localizedError(const QWidget* context, const AppError& error) {
  return AppLocalizations::of(context).errorText(error.code());
}

}  // namespace qv
