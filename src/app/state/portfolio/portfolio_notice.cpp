// The toast texts of the portfolio's success notices.
#include "state/portfolio/portfolio_notice.h"

#include <array>
#include <utility>

namespace qv::portfolio_notice {

std::optional<QString> toastText(const QString& code) {
  static const std::array<std::pair<QLatin1StringView, const char*>, 6> texts{{
      {kAppAdded, "La app ya está en tu portfolio."},
      {kTemporaryAppCreated, "La app temporal se ha creado."},
      {kFolderCreated, "La carpeta se ha creado."},
      {kFolderRenamed, "La carpeta se ha renombrado."},
      {kFolderDeleted, "La carpeta se ha eliminado; sus apps siguen disponibles."},
      {kAppDeleted, "La app se ha quitado de tu portfolio."},
  }};
  for (const auto& [known, text] : texts)
    if (code == known) return QString::fromUtf8(text);
  return std::nullopt;
}

}  // namespace qv::portfolio_notice
