// The Spanish table: the texts every screen shows.
#pragma once

#include "l10n/app_localizations.h"

namespace qv {

class AppLocalizationsEs final : public AppLocalizations {
 public:
  AppLocalizationsEs();
};

}  // namespace qv
