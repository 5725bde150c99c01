// The pseudo-locale "en_XA": longer English sentences between "[!! " and " !!]", so clipped or
// untranslated texts stand out when a screen is checked with it.
#pragma once

#include "l10n/app_localizations.h"

namespace qv {

class AppLocalizationsEnXa final : public AppLocalizations {
 public:
  AppLocalizationsEnXa();
};

}  // namespace qv
