// One translator for the toolkit, owned by the application object.
#include "l10n/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

namespace qv {
namespace {

Q_LOGGING_CATEGORY(lcToolkitTranslations, "quorvanta.l10n")

}  // namespace

bool installToolkitTranslations(const AppLocale& locale) {
  auto* application = QCoreApplication::instance();
  if (!application) return false;
  // A child of the application, so it goes with it rather than in static destruction.
  static QPointer<QTranslator> installed;
  static QString installedLanguage;
  const QString language = locale.languageCode();
  if (installed && installedLanguage == language) return true;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  installedLanguage = language;
  if (language == QLatin1String("en")) return true;

  auto* translator = new QTranslator(application);
  if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    qCWarning(lcToolkitTranslations).noquote() << "no toolkit catalogue for" << language
                                               << "- the toolkit's own texts stay in English";
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

}  // namespace qv
