// The toast texts of the portfolio's notices.
#include "state/portfolio/portfolio_notice.h"

#include <array>
#include <utility>

namespace qv::portfolio_notice {

std::optional<QString> toastText(const QString& code) {
  // Each entry pairs a code with UTF-8 text, and the array size must equal the number of entries.
  // Too small a size does not compile, while too large a one adds an entry with an empty code and
  // a null text, which an empty code would then match.
  static const std::array<std::pair<QLatin1StringView, const char*>, 10> texts{{
      {kAppAdded, "La app ya está en tu portfolio."},
      {kTemporaryAppCreated, "La app temporal se ha creado."},
      {kFolderCreated, "La carpeta se ha creado."},
      {kFolderRenamed, "La carpeta se ha renombrado."},
      {kFolderDeleted, "La carpeta se ha eliminado; sus apps siguen disponibles."},
      {kAppDeleted, "La app se ha quitado de tu portfolio."},
      {kFolderExists, "Ya tienes una carpeta con ese nombre; la lista se ha actualizado."},
      {kFolderUnconfirmed,
       "El servidor no respondió a tiempo y puede que la carpeta se haya creado. Hemos actualizado tu portfolio y "
       "lo seguiremos comprobando; si aparece, no hace falta crearla de nuevo."},
      {kAppUnconfirmed,
       "El servidor no respondió a tiempo y puede que la app se haya añadido. Hemos actualizado tu portfolio y lo "
       "seguiremos comprobando; si aparece, no hace falta añadirla de nuevo."},
      {kTemporaryAppUnconfirmed,
       "El servidor no respondió a tiempo y puede que la app temporal se haya creado. Hemos actualizado tu portfolio "
       "y lo seguiremos comprobando; si aparece, no hace falta crearla de nuevo."},
  }};
  // The first equal code wins. "folder_created" stops at the third entry, and an unknown code runs
  // through the table to the nullopt below.
  for (const auto& [known, text] : texts)
    if (code == known) return QString::fromUtf8(text);
  return std::nullopt;
}

bool isUnconfirmed(const QString& code) {
  // A new unconfirmed code has to be added here as well as to the table, or its toast counts as a
  // confirmation.
  return code == kFolderUnconfirmed || code == kAppUnconfirmed || code == kTemporaryAppUnconfirmed;
}

}  // namespace qv::portfolio_notice
