// A scripted workspace metadata service for the metadata workspace's state holder and page:
// answers queued per operation (the last one repeats; none at all fails), every call recorded
// with its arguments, and a gate per operation that holds its calls until the test lets them go.
#pragma once

#include "services/metadata/workspace_metadata_service.h"

#include "support/call_gate.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <stdexcept>

namespace qv::test {

inline MetadataDraftBo metadataDraft(QString uuid, QString storefront, std::int64_t version = 1, QString title = {},
                                     QString subtitle = {}, QString keywordField = {}) {
  return {.uuid = std::move(uuid),
          .ownerType = QStringLiteral("tracked"),
          .ownerUuid = QStringLiteral("app-1"),
          .storefront = std::move(storefront),
          .title = std::move(title),
          .subtitle = std::move(subtitle),
          .keywordField = std::move(keywordField),
          .version = version,
          .createdAt = {}};
}

inline MetadataRuleSetBo metadataLimits(std::int64_t title = 30, std::int64_t subtitle = 30,
                                        std::int64_t keywordField = 100) {
  return {.limits = {{QStringLiteral("title"), title},
                     {QStringLiteral("subtitle"), subtitle},
                     {QStringLiteral("keyword_field"), keywordField}}};
}

inline MetadataCoverageBo metadataCoverage(QString keyword, QStringList fields) {
  return {.keyword = std::move(keyword), .fields = std::move(fields), .popularity = 50, .difficulty = 30.0, .rank = 4};
}

class ScriptedMetadataService final : public WorkspaceMetadataService {
 public:
  std::deque<Result<QList<MetadataDraftBo>>> draftsAnswers;
  std::deque<Result<MetadataDraftBo>> createAnswers;
  std::deque<Result<MetadataDraftBo>> updateAnswers;  // none: `updateAnswer`, else the saved draft with version + 1
  // Answers an update `updateAnswers` does not script, given the draft sent with the texts it
  // carries at the version it named: a server's own check.
  std::function<Result<MetadataDraftBo>(const MetadataDraftBo& sent)> updateAnswer;
  std::deque<Result<MetadataRuleSetBo>> rulesAnswers;
  std::deque<Result<MetadataAnalysisBo>> analyzeAnswers;
  // "drafts <type> <uuid>", "create <type> <uuid> <storefront>", "rules",
  // "update <uuid> v<version> <title>|<subtitle>|<keyword field>",
  // "analyze <type> <uuid> <storefront> <title>|<subtitle>|<keyword field>"
  QStringList calls;
  CallGate draftsGate, createGate, updateGate, rulesGate, analyzeGate;

  QStringList callsOf(const QString& operation) const {
    QStringList found;
    for (const QString& call : calls)
      if (call == operation || call.startsWith(operation + QLatin1Char(' '))) found << call;
    return found;
  }

  Task<Result<QList<MetadataDraftBo>>> drafts(QString ownerType, QString ownerUuid) override {
    calls << QStringLiteral("drafts %1 %2").arg(ownerType, ownerUuid);
    co_await draftsGate.pass();
    co_return next(draftsAnswers);
  }
  Task<Result<MetadataDraftBo>> create(QString ownerType, QString ownerUuid, QString storefront) override {
    calls << QStringLiteral("create %1 %2 %3").arg(ownerType, ownerUuid, storefront);
    co_await createGate.pass();
    co_return next(createAnswers);
  }
  Task<Result<MetadataDraftBo>> update(MetadataDraftBo draft, QString keywordField, QString subtitle,
                                       QString title) override {
    calls << QStringLiteral("update %1 v%2 %3|%4|%5")
                 .arg(draft.uuid, QString::number(draft.version), title, subtitle, keywordField);
    co_await updateGate.pass();
    if (!updateAnswers.empty()) co_return next(updateAnswers);
    MetadataDraftBo saved = draft;
    saved.title = title;
    saved.subtitle = subtitle;
    saved.keywordField = keywordField;
    if (updateAnswer) co_return updateAnswer(saved);
    saved.version = draft.version + 1;
    co_return Success{saved};
  }
  Task<Result<MetadataRuleSetBo>> rules() override {
    calls << QStringLiteral("rules");
    co_await rulesGate.pass();
    co_return next(rulesAnswers);
  }
  Task<Result<MetadataAnalysisBo>> analyze(QString keywordField, QString ownerType, QString ownerUuid,
                                           QString storefront, QString subtitle, QString title) override {
    calls << QStringLiteral("analyze %1 %2 %3 %4|%5|%6").arg(ownerType, ownerUuid, storefront, title, subtitle, keywordField);
    co_await analyzeGate.pass();
    if (analyzeAnswers.empty()) co_return Success{MetadataAnalysisBo{}};
    co_return next(analyzeAnswers);
  }

 private:
  template <typename T>
  static Result<T> next(std::deque<Result<T>>& answers) {
    if (answers.empty()) throw std::logic_error("no scripted answer");
    Result<T> answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
};

}  // namespace qv::test
