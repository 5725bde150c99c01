/*
 * Looks up the names and the default text of an error code in one table. The enum value itself is
 * the row index, so the lookups do no search and rely on the table keeping the enum's order.
 */
#include "core/app_error_code.h"

#include <array>

namespace qv {
namespace {

struct CodeInfo {
  const char* value;
  const char* wire;
  const char* message;  // UTF-8
};

// Rows stand in the declaration order of AppErrorCode. A new code needs its row at the same
// position and a larger array size; two swapped rows would still compile and give each code the
// other's texts.
constexpr std::array<CodeInfo, 11> kCodes{{
    {"offline", "offline", "No se ha podido conectar. Comprueba tu conexión."},
    {"validation", "validation", "Revisa los datos introducidos."},
    {"duplicate", "duplicate", "Ese registro ya existe."},
    {"rateLimit", "rate_limit", "Has realizado demasiadas solicitudes. Inténtalo más tarde."},
    {"permission", "permission", "No tienes permiso para realizar esta acción."},
    {"authentication", "authentication", "Tu sesión no es válida o ha caducado."},
    {"notFound", "not_found", "No hemos encontrado lo que buscas."},
    {"conflict", "conflict", "La operación entra en conflicto con el estado actual."},
    {"serviceUnavailable", "service_unavailable",
     "El servicio no está disponible temporalmente. Inténtalo de nuevo."},
    {"runtime", "runtime", "Quorvanta ha detectado un error inesperado."},
    {"unknown", "unknown", "No hemos podido completar la operación. Inténtalo de nuevo."},
}};

const CodeInfo& info(AppErrorCode code) { return kCodes[static_cast<std::size_t>(code)]; }

}  // namespace

QString valueName(AppErrorCode code) { return QString::fromLatin1(info(code).value); }
QString wireName(AppErrorCode code) { return QString::fromLatin1(info(code).wire); }
// The messages contain accented letters, so they are decoded as UTF-8; the names are plain ASCII.
QString defaultMessage(AppErrorCode code) { return QString::fromUtf8(info(code).message); }

QString supportDigits(AppErrorCode code) {
  // rateLimit has index 3, which gives 4 and is padded to "04"; unknown has index 10 and gives
  // "11".
  return QStringLiteral("%1").arg(static_cast<int>(code) + 1, 2, 10, QLatin1Char('0'));
}

}  // namespace qv
