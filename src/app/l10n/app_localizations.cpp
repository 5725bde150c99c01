// Error texts by code and the localisation scope carried as a widget property.
#include "l10n/app_localizations.h"

#include "l10n/app_localizations_delegate.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <stdexcept>

namespace qv {
namespace {

// The property holds the locale name; children find it by walking up, as they inherit a font.
constexpr const char* kScopeProperty = "qvAppLocale";
constexpr const char* kScopeLinkName = "qvAppLocaleLink";
// A widget that stands beside the views it serves (the window's overlay layer) follows one of
// them; a few jumps at most, so two widgets naming each other cannot loop.
constexpr int kMaxScopeLinks = 4;

// Carried as a child object, so the followed widget's end clears it.
class AppLocaleScopeLink final : public QObject {
 public:
  explicit AppLocaleScopeLink(QObject* parent) : QObject(parent) { setObjectName(QString::fromLatin1(kScopeLinkName)); }
  QPointer<const QWidget> source;
};

// While a widget deletes its children, Qt leaves a null in the list for each one already gone.
const QWidget* followedScope(const QWidget* widget) {
  for (QObject* child : widget->children()) {
    if (!child || child->objectName() != QLatin1String(kScopeLinkName)) continue;
    if (const auto* link = dynamic_cast<const AppLocaleScopeLink*>(child)) return link->source.data();
  }
  return nullptr;
}

}  // namespace

AppLocalizations::AppLocalizations(QString localeName, Texts texts)
    : m_localeName(std::move(localeName)), m_texts(std::move(texts)) {}

const AppLocalizations& AppLocalizations::of(const QWidget* context) {
  int links = 0;
  for (const QWidget* widget = context; widget;) {
    const QVariant scope = widget->property(kScopeProperty);
    if (scope.isValid()) return lookupAppLocalizations(AppLocale::fromName(scope.toString()));
    const QWidget* followed = links < kMaxScopeLinks ? followedScope(widget) : nullptr;
    if (followed) ++links;
    widget = followed ? followed : widget->parentWidget();
  }
  throw std::logic_error("AppLocalizations::of called outside a localisation scope");
}

void AppLocalizations::followScopeOf(QWidget* widget, const QWidget* source) {
  for (QObject* child : widget->children()) {
    if (!child || child->objectName() != QLatin1String(kScopeLinkName)) continue;
    if (auto* link = dynamic_cast<AppLocaleScopeLink*>(child)) {
      link->source = source;
      return;
    }
  }
  (new AppLocaleScopeLink(widget))->source = source;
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
