/*
 * Turns a diagnostic context into the names, sentences and JSON of an error report. Enum values
 * index fixed text tables, so the order of each table must match its enum. The context's map is
 * put together from those lookups and from the map each variable makes of itself, where limits on
 * integer size and on the number of variables apply.
 */
#include "core/diagnostic_context.h"


namespace qv {
namespace {

// Spells each entry of the header's lists as text. The enums expand the same lists, so a name's
// index equals its enum value and a new entry needs no change here.
#define QV_ENUM_NAME(name) #name,
constexpr const char* kAreaNames[] = {QV_DIAGNOSTIC_AREAS(QV_ENUM_NAME)};
constexpr const char* kActionNames[] = {QV_DIAGNOSTIC_ACTIONS(QV_ENUM_NAME)};
constexpr const char* kVariableNames[] = {QV_DIAGNOSTIC_VARIABLE_NAMES(QV_ENUM_NAME)};
#undef QV_ENUM_NAME
// Written by hand, unlike the tables above: a new phase or condition must be added here at the
// same position as in its enum.
constexpr const char* kPhaseNames[] = {"execution", "secureStorage", "runtime"};
constexpr const char* kConditionNames[] = {"operationFailed", "exceptionCaptured", "storageWriteRejected"};

// In the order of DiagnosticArea.
constexpr const char* kAreaSentences[] = {
    "No se pudo completar la operación de catálogo, archivo o progreso de la academia.",
    "No se pudo leer o guardar el progreso del onboarding en el dispositivo.",
    "No se pudo validar o abrir el enlace externo permitido.",
    "No se pudo completar la operación de archivos locales.",
    "No se pudo completar la comprobación, descarga o instalación verificada de la actualización.",
    "No se pudo iniciar o detener el servidor MCP local.",
    "No se pudo completar la operación del catálogo privado de apps y carpetas.",
    "No se pudo completar la operación de keywords, contextos o etiquetas.",
    "No se pudo obtener o aplicar el resultado analítico solicitado.",
    "No se pudo obtener o aplicar el panel de rankings, competidores o ratings.",
    "No se pudo leer, validar o guardar las preferencias.",
    "No se pudo obtener o convertir la información del catálogo de App Store.",
    "No se pudo completar la operación de borradores de metadata.",
    "No se pudo completar la operación de importación o exportación.",
    "No se pudo completar la operación de autenticación o su almacenamiento seguro.",
    "No se pudo completar la operación de autorización o vinculación social.",
    "No se pudo obtener o convertir la página de sugerencias de keywords.",
    "No se pudo obtener o convertir la página de keywords descubiertas.",
    "El manejador global capturó una excepción; no dispone de los argumentos originales.",
    "No se pudo preparar un servicio durante el arranque.",
};
// Catches a missing or surplus sentence, but not two in the wrong order.
static_assert(std::size(kAreaSentences) == std::size(kAreaNames));

// The index is not checked against N, so a value cast from an integer outside the enum would read
// past the table.
template <typename Enum, std::size_t N>
QString diagnosticContextNameIn(const char* const (&names)[N], Enum value) {
  return QString::fromLatin1(names[static_cast<std::size_t>(value)]);
}

// Inclusive, and applied to both signs.
constexpr std::int64_t kLargestReportedInteger = 1'000'000'000;
constexpr qsizetype kMaxReportedVariables = 24;

}  // namespace

QString valueName(DiagnosticArea value) { return diagnosticContextNameIn(kAreaNames, value); }
QString valueName(DiagnosticVariableName value) { return diagnosticContextNameIn(kVariableNames, value); }
QString valueName(DiagnosticPhase value) { return diagnosticContextNameIn(kPhaseNames, value); }
QString valueName(DiagnosticCondition value) { return diagnosticContextNameIn(kConditionNames, value); }
QString valueName(DiagnosticAction value) {
  QString name = diagnosticContextNameIn(kActionNames, value);
  // Only one trailing underscore goes, and only for actions; the other enums' names are returned
  // as listed.
  if (name.endsWith(QLatin1Char('_'))) name.chop(1);  // register_, a C++ keyword otherwise
  return name;
}

QString sentence(DiagnosticArea area) {
  return QString::fromUtf8(kAreaSentences[static_cast<std::size_t>(area)]);
}

Json DiagnosticVariable::toSafeMap() const {
  JsonOut map;
  map.put("name", valueName(m_name));
  if (const bool* flag = std::get_if<bool>(&m_value)) {
    map.put("type", "bool").put("value", *flag);
    return std::move(map).json();
  }
  // The variant has just two alternatives and bool was handled above, so this get cannot throw.
  const std::int64_t number = std::get<std::int64_t>(m_value);
  map.put("type", "int");
  if (number >= -kLargestReportedInteger && number <= kLargestReportedInteger) {
    map.put("value", number);
  } else {
    // The variable stays in the report with its name and type, so a reader can tell a withheld
    // number from an absent one: 1,000,000,000 is written out, 1,000,000,001 is omitted.
    map.put("omitted", true);
  }
  return std::move(map).json();
}

// Area and action joined by a dot: authentication with register_ gives "authentication.register",
// to which failurePoint adds ".execution" in the default phase.
QString DiagnosticContext::operation() const {
  return valueName(area) + QLatin1Char('.') + valueName(action);
}

QString DiagnosticContext::failurePoint() const {
  return operation() + QLatin1Char('.') + valueName(phase);
}

DiagnosticContext DiagnosticContext::withExceptionEvidence() const {
  // Works on a copy, so the context a service built keeps its own condition and can be used again.
  DiagnosticContext copy = *this;
  copy.condition = DiagnosticCondition::exceptionCaptured;
  return copy;
}

Json DiagnosticContext::toSafeMap() const {
  Json safeVariables = Json::array();
  // Variables past the limit are dropped without a mark: of 30, the first 24 are kept, so the
  // telling ones belong at the front.
  for (qsizetype i = 0; i < variables.size() && i < kMaxReportedVariables; ++i) {
    safeVariables.push_back(variables[i].toSafeMap());
  }
  // The condition goes out under two keys, observed and detected_condition, while expected is the
  // same for every operation.
  return JsonOut()
      .put("operation", operation())
      .put("phase", valueName(phase))
      .put("failure_point", failurePoint())
      .put("diagnostic", sentence(area))
      .put("expected", "operation_completed")
      .put("observed", valueName(condition))
      .put("detected_condition", valueName(condition))
      .put("variables", safeVariables)
      .json();
}

}  // namespace qv
