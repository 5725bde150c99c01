// Error texts by code and the localisation scope carried as a widget property.
#include "l10n/app_localizations.h"

#include "l10n/app_localizations_delegate.h"

#include <QVariant>
#include <QWidget>

#include <stdexcept>

namespace qv {
namespace {

// The property holds the locale name; children find it by walking up, as they inherit a font.
constexpr const char* kScopeProperty = "qvAppLocale";

}  // namespace

AppLocalizations::AppLocalizations(QString localeName, Texts texts)
    : m_localeName(std::move(localeName)), m_texts(std::move(texts)) {}

const AppLocalizations& AppLocalizations::of(const QWidget* context) {
  for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
    const QVariant scope = widget->property(kScopeProperty);
    if (scope.isValid()) return lookupAppLocalizations(AppLocale::fromName(scope.toString()));
  }
  throw std::logic_error("AppLocalizations::of called outside a localisation scope");
}

void AppLocalizations::setScope(QWidget* root, const AppLocale& locale) {
  if (!AppLocalizationsDelegate().isSupported(locale))
    throw std::logic_error("unsupported locale for the localisation table: " + locale.name().toStdString());
  root->setProperty(kScopeProperty, locale.name());
}

QString AppLocalizations::errorText(AppErrorCode code) const {
  switch (code) {
    case AppErrorCode::offline: return errorOffline();
    case AppErrorCode::validation: return errorValidation();
    case AppErrorCode::duplicate: return errorDuplicate();
    case AppErrorCode::rateLimit: return errorRateLimit();
    case AppErrorCode::permission: return errorPermission();
    case AppErrorCode::authentication: return errorAuthentication();
    case AppErrorCode::notFound: return errorNotFound();
    case AppErrorCode::conflict: return errorConflict();
    case AppErrorCode::serviceUnavailable: return errorServiceUnavailable();
    case AppErrorCode::runtime:
    case AppErrorCode::unknown: return errorOperationFailed();
  }
  return errorOperationFailed();
}

}  // namespace qv
