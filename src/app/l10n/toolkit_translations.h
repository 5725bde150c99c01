// The UI toolkit's own texts (the text fields' context menu, file dialogs, standard buttons) in a
// view's language: Qt's "qtbase" catalogue for that language, installed on the application.
#pragma once

#include "l10n/app_locale.h"

namespace qv {

// Puts the toolkit's catalogue for `locale`'s language in place of the one installed before, once
// per language change. English, the toolkit's own language, needs none. False when the catalogue
// is missing (the toolkit's texts then stay English).
bool installToolkitTranslations(const AppLocale& locale);

}  // namespace qv
