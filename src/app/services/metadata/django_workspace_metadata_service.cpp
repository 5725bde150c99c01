// Each operation calls the REST client and maps the answer inside its guard; every body holds its
// own reference to the client, so a call does not depend on this object once it started.
#include "services/metadata/django_workspace_metadata_service.h"

#include "core/guarded.h"
#include "core/mapped_list.h"
#include "entities/metadata/workspace_metadata_mapper.h"

namespace qv {
namespace {

// The area is fixed here, so operations differ only in the action they report.
DiagnosticContext metadataContext(DiagnosticAction action) {
  return {.area = DiagnosticArea::metadata, .action = action};
}

}  // namespace

DjangoWorkspaceMetadataService::DjangoWorkspaceMetadataService(std::shared_ptr<WorkspaceMetadataApiService> api)
    : m_api(std::move(api)) {}

Task<Result<QList<MetadataDraftBo>>> DjangoWorkspaceMetadataService::drafts(QString ownerType, QString ownerUuid) {
  // The arguments are captured by value because the body resumes after this function has returned,
  // when its parameters are gone. A coroutine lambda reads its captures from the closure object,
  // not from its own frame, so the closure must live until the task ends.
  return guarded(metadataContext(DiagnosticAction::drafts),
                 [api = m_api, ownerType, ownerUuid]() -> Task<QList<MetadataDraftBo>> {
                   // Request and mapping share one guarded body, so an error raised while mapping
                   // a draft meets the same guard as a failed request.
                   const QList<MetadataDraftDto> dtos = co_await api->drafts(ownerType, ownerUuid);
                   co_return mappedList(dtos, &MetadataDraftMapper::toBo);
                 });
}

Task<Result<MetadataDraftBo>> DjangoWorkspaceMetadataService::create(QString ownerType, QString ownerUuid,
                                                                     QString storefront) {
  return guarded(metadataContext(DiagnosticAction::create),
                 [api = m_api, ownerType, ownerUuid, storefront]() -> Task<MetadataDraftBo> {
                   const MetadataDraftDto dto = co_await api->create(ownerType, ownerUuid, storefront);
                   co_return MetadataDraftMapper::toBo(dto);
                 });
}

// Only the uuid and version are taken from `draft`; the texts sent are the three separate
// parameters, so edits made to the draft's own fields are not sent. The version is the one the
// caller last held, which the server compares. The passed draft is a copy and stays unchanged, so
// the state after saving is found only in the answer.
Task<Result<MetadataDraftBo>> DjangoWorkspaceMetadataService::update(MetadataDraftBo draft, QString keywordField,
                                                                     QString subtitle, QString title) {
  return guarded(metadataContext(DiagnosticAction::update),
                 [api = m_api, draft, keywordField, subtitle, title]() -> Task<MetadataDraftBo> {
                   // The client takes title, subtitle, keyword field, the reverse of this method's
                   // order. All three are QString, so a swap would compile and save texts in the
                   // wrong fields.
                   const MetadataDraftDto dto =
                       co_await api->update(draft.uuid, draft.version, title, subtitle, keywordField);
                   co_return MetadataDraftMapper::toBo(dto);
                 });
}

// Nothing is kept between calls: each one asks the client again, and the body needs no capture but
// the client.
Task<Result<MetadataRuleSetBo>> DjangoWorkspaceMetadataService::rules() {
  return guarded(metadataContext(DiagnosticAction::rules), [api = m_api]() -> Task<MetadataRuleSetBo> {
    const MetadataRuleSetDto dto = co_await api->rules();
    co_return MetadataRuleSetMapper::toBo(dto);
  });
}

// It takes plain texts and no draft, uuid or version of one, so texts can be analysed before they
// are saved.
Task<Result<MetadataAnalysisBo>> DjangoWorkspaceMetadataService::analyze(QString keywordField, QString ownerType,
                                                                         QString ownerUuid, QString storefront,
                                                                         QString subtitle, QString title) {
  return guarded(metadataContext(DiagnosticAction::analyze),
                 [api = m_api, keywordField, ownerType, ownerUuid, storefront, subtitle,
                  title]() -> Task<MetadataAnalysisBo> {
                   // The order changes here too: the owner and storefront come first, then title,
                   // subtitle and keyword field, while this method starts with the keyword field.
                   // All six are QString, so the compiler cannot catch a mix-up; check both
                   // signatures when adding a parameter.
                   const MetadataAnalysisDto dto =
                       co_await api->analyze(ownerType, ownerUuid, storefront, title, subtitle, keywordField);
                   co_return MetadataAnalysisMapper::toBo(dto);
                 });
}

}  // namespace qv
