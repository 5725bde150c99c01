// What an operation was doing when it failed, in safe terms only: fixed names and booleans or
// counts, never user text or identifiers. Services build one per operation.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <concepts>
#include <cstdint>
#include <variant>

namespace qv {

#define QV_DIAGNOSTIC_AREAS(X)                                                                     \
  X(academy) X(onboarding) X(externalLink) X(files) X(updates) X(mcp) X(portfolio) X(keywords)     \
  X(analytics) X(insights) X(settings) X(catalog) X(metadata) X(dataPortability)                   \
  X(authentication) X(twitch) X(keywordSearch) X(discoveredKeywords) X(runtime) X(bootstrap)

// One value per service operation, named after it; add new operations here.
#define QV_DIAGNOSTIC_ACTIONS(X)                                                                   \
  X(acceptExternalSession) X(addCompetitor) X(addKeywords) X(analyze) X(appDirectories)            \
  X(appVisibilityOverview) X(asyncRuntime) X(cachedKeywordDashboard) X(cachedKeywords)             \
  X(cachedOverview) X(cachedUpdateJob) X(capture) X(changeEmail) X(check) X(claim)                 \
  X(clearKeywordNotes) X(competitors) X(contexts) X(copyKeywords) X(create) X(createBackup)        \
  X(createContext) X(createFolder) X(createTag) X(createTemporaryApp) X(deleteFolder)              \
  X(deleteImpact) X(deleteItem) X(deleteKeywords) X(deleteTag) X(download) X(drafts)               \
  X(exportKeywords) X(extractKeywords) X(framework) X(importCsv) X(install) X(keywordDashboard)    \
  X(keywordDeleteImpact) X(keywords) X(load) X(login) X(logout) X(markCompleted)                   \
  X(migrateKeywords) X(open) X(openDirectory) X(opportunityRankingApps) X(performSessionRenewal)   \
  X(persistLogin) X(pickAndPreviewBackup) X(pickAndPreviewCsv) X(pickFile)                         \
  X(previewKeywordMigration) X(provideEmail) X(rankingApps) X(rankingHistory) X(ratings)           \
  X(readProgress) X(recoverPassword) X(refresh) X(register_) X(reloginFromSecureStorage)           \
  X(renameFolder) X(renewSession) X(requestUpdate) X(resendTwoFactor) X(restoreBackup)             \
  X(restoreSession) X(revokeCurrentTrustedDevice) X(rules) X(save) X(saveBytes) X(saveLayout)      \
  X(saveStep) X(search) X(searchApps) X(searchAppsPage) X(selectContext) X(start) X(stop)          \
  X(storefronts) X(suggestions) X(tags) X(trackApp) X(update) X(updateItem) X(updateJob)           \
  X(updateKeywordFavorite) X(updateKeywordNote) X(updateTag) X(updateTagRelations)                 \
  X(verifyTwoFactor) X(saveSafetyBackup) X(applyTelemetryConsent)

#define QV_DIAGNOSTIC_VARIABLE_NAMES(X)                                                            \
  X(contextPresent) X(page) X(selectedCount) X(pageSize) X(usernamePresent) X(temporary)           \
  X(queryPresent) X(passwordPresent) X(link) X(folderPresent) X(copyTags) X(copyNotes) X(step)     \
  X(itemCount) X(folderCount) X(confirmPaused) X(codePresent)

#define QV_ENUM_VALUE(name) name,
enum class DiagnosticArea { QV_DIAGNOSTIC_AREAS(QV_ENUM_VALUE) };
enum class DiagnosticAction { QV_DIAGNOSTIC_ACTIONS(QV_ENUM_VALUE) };
enum class DiagnosticVariableName { QV_DIAGNOSTIC_VARIABLE_NAMES(QV_ENUM_VALUE) };
#undef QV_ENUM_VALUE

enum class DiagnosticPhase { execution, secureStorage, runtime };
enum class DiagnosticCondition { operationFailed, exceptionCaptured, storageWriteRejected };

// The value's own name ("keywords", "operationFailed"); `register_` reads "register".
QString valueName(DiagnosticArea value);
QString valueName(DiagnosticAction value);
QString valueName(DiagnosticVariableName value);
QString valueName(DiagnosticPhase value);
QString valueName(DiagnosticCondition value);
// The fixed Spanish sentence an error report carries for the area.
QString sentence(DiagnosticArea area);

// A safe fact: a flag or a count. Build with {DiagnosticVariableName::page, 2} or {…, true}.
class DiagnosticVariable {
 public:
  using Value = std::variant<bool, std::int64_t>;

  DiagnosticVariable(DiagnosticVariableName name, bool value) : m_name(name), m_value(value) {}
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  DiagnosticVariable(DiagnosticVariableName name, I value)
      : m_name(name), m_value(static_cast<std::int64_t>(value)) {}

  DiagnosticVariableName name() const { return m_name; }
  const Value& value() const { return m_value; }

  // {"name", "type": "bool"|"int", "value"} — or "omitted": true instead of a value for an
  // integer beyond ±1,000,000,000 (large numbers could be identifiers).
  Json toSafeMap() const;

  bool operator==(const DiagnosticVariable&) const = default;

 private:
  DiagnosticVariableName m_name;
  Value m_value;
};

struct DiagnosticContext {
  DiagnosticArea area;
  DiagnosticAction action;
  DiagnosticPhase phase = DiagnosticPhase::execution;
  DiagnosticCondition condition = DiagnosticCondition::operationFailed;
  QList<DiagnosticVariable> variables{};

  // "keywords.keywords"
  QString operation() const;
  // "keywords.keywords.execution"
  QString failurePoint() const;
  // The same context, recording that an unexpected exception was caught.
  DiagnosticContext withExceptionEvidence() const;
  // The report form: operation, phase, failure_point, diagnostic, expected, observed,
  // detected_condition and the first 24 variables, in that key order.
  Json toSafeMap() const;

  bool operator==(const DiagnosticContext&) const = default;
};

}  // namespace qv
