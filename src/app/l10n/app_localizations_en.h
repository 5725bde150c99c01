// The English table, kept beside the Spanish one and never selected by the shipped screens.
#pragma once

#include "l10n/app_localizations.h"

namespace qv {

class AppLocalizationsEn final : public AppLocalizations {
 public:
  AppLocalizationsEn();
};

}  // namespace qv
