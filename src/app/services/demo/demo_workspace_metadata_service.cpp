// Generated drafts and analyses of the demo workspace; nothing is stored.
#include "services/demo/demo_workspace_metadata_service.h"

#include "core/guarded.h"

#include <stdexcept>

namespace qv {
namespace {

// Used twice: as the number of keywords analysed and as the number joined into a draft's keyword
// field.
constexpr int kDemoMetadataBaseKeywords = 8;

DiagnosticContext demoMetadataContext(DiagnosticAction action) {
  return {.area = DiagnosticArea::metadata, .action = action};
}

// The last text serves every story not named above it. The longest title has 26 characters, within
// the limit of 30 that `demoMetadataRules` reports.
QString demoMetadataTitle(const DemoAppProfile& app) {
  if (app.story == QLatin1String("excellent")) return QStringLiteral("FocusFlow: Focus Timer");
  if (app.story == QLatin1String("opportunity")) return QStringLiteral("PlantCare & Water Reminder");
  return QStringLiteral("PocketChef Easy Recipes");
}

// Branches on the same story names as the title, so the two texts stay a pair. The longest
// subtitle has 28 characters, also within the limit of 30.
QString demoMetadataSubtitle(const DemoAppProfile& app) {
  if (app.story == QLatin1String("excellent")) return QStringLiteral("Pomodoro & deep work");
  if (app.story == QLatin1String("opportunity")) return QStringLiteral("Identify and grow plants");
  return QStringLiteral("Meal plans and cooking ideas");
}

// `i` indexes the base keywords unchecked, so the caller must verify the list's size first.
// Keywords 0 and 1 go to the title, 2 and 3 to the subtitle, later ones to the keyword field. For
// `i` = 3 the row has popularity 60, difficulty 43, and rank 4 for "excellent" or 15 otherwise.
MetadataCoverageBo demoCoverageRow(const DemoAppProfile& app, int i) {
  QString field = QStringLiteral("keyword_field");
  if (i < 2) field = QStringLiteral("title");
  else if (i < 4) field = QStringLiteral("subtitle");
  const bool excellent = app.story == QLatin1String("excellent");
  return {.keyword = app.baseKeywords[i],
          .fields = {field},
          .popularity = 72 - 4 * i,
          .difficulty = 28.0 + 5 * i,
          .rank = excellent ? i + 1 : 9 + 2 * i};
}

MetadataAnalysisBo demoMetadataAnalysis(const DemoAppProfile& app) {
  // Checked before the loop, because `demoCoverageRow` reads the list by index up to the eighth
  // entry.
  if (app.baseKeywords.size() < kDemoMetadataBaseKeywords)
    throw std::out_of_range("the demo app has fewer than eight base keywords");
  MetadataAnalysisBo analysis;
  for (int i = 0; i < kDemoMetadataBaseKeywords; ++i) {
    // Rows 0 to 4 become coverage and rows 5 to 7 candidates; both are built by the same formula.
    if (i < DemoWorkspaceMetadataService::kCoverageRows) analysis.coverage.append(demoCoverageRow(app, i));
    else analysis.candidates.append(demoCoverageRow(app, i));
  }
  // Other stories leave the list of issues empty.
  if (app.story == QLatin1String("decline")) {
    analysis.issues.append({.field = QStringLiteral("subtitle"),
                            .severity = QStringLiteral("warning"),
                            .message = QStringLiteral("El subtítulo no cubre las intenciones con mayor oportunidad.")});
  }
  return analysis;
}

// Only the three texts are replaced; uuid, owner, storefront and version stay as they came in. All
// three are plain strings, so the compiler won't notice swapped arguments: the order is keyword
// field, subtitle, title.
MetadataDraftBo demoMetadataSaved(MetadataDraftBo draft, QString keywordField, QString subtitle, QString title) {
  draft.title = std::move(title);
  draft.subtitle = std::move(subtitle);
  draft.keywordField = std::move(keywordField);
  return draft;
}

// The field names must match those `demoCoverageRow` assigns.
MetadataRuleSetBo demoMetadataRules() {
  return {.limits = {{QStringLiteral("title"), 30}, {QStringLiteral("subtitle"), 30}, {QStringLiteral("keyword_field"), 100}}};
}

}  // namespace

DemoWorkspaceMetadataService::DemoWorkspaceMetadataService(std::shared_ptr<DemoFixtureRepository> repository)
    : m_repository(std::move(repository)) {}

MetadataDraftBo DemoWorkspaceMetadataService::demoDraft(DemoFixtureRepository& repository, const QString& ownerType,
                                                        const QString& ownerUuid, const QString& storefront) {
  // The lookup comes first, so an unknown owner throws before anything is built.
  const DemoAppProfile app = repository.appByPortfolioUuid(ownerUuid);
  // For a uuid in the usual 36-character form, the first 23 characters are its first four groups;
  // the fixed ending replaces the fifth. The storefront takes no part, so an app's drafts have the
  // same uuid in each storefront.
  return {.uuid = app.uuid.left(23) + QStringLiteral("-000000000777"),
          .ownerType = ownerType,
          .ownerUuid = ownerUuid,
          .storefront = storefront,
          .title = demoMetadataTitle(app),
          .subtitle = demoMetadataSubtitle(app),
          .keywordField = app.baseKeywords.mid(0, kDemoMetadataBaseKeywords).join(QLatin1Char(',')),
          .version = kDraftVersion,
          .createdAt = repository.closedDayUtc() - std::chrono::days(30)};
}

Task<Result<QList<MetadataDraftBo>>> DemoWorkspaceMetadataService::drafts(QString ownerType, QString ownerUuid) {
  return guarded(demoMetadataContext(DiagnosticAction::drafts),
                 [repository = m_repository, ownerType, ownerUuid]() -> Task<QList<MetadataDraftBo>> {
                   QList<MetadataDraftBo> drafts;
                   // Each draft looks its app up anew. An unknown owner already throws at the
                   // first one, so no partial list is returned.
                   drafts.append(demoDraft(*repository, ownerType, ownerUuid, QStringLiteral("us")));
                   drafts.append(demoDraft(*repository, ownerType, ownerUuid, QStringLiteral("es")));
                   co_return drafts;
                 });
}

Task<Result<MetadataDraftBo>> DemoWorkspaceMetadataService::create(QString ownerType, QString ownerUuid,
                                                                   QString storefront) {
  return guarded(demoMetadataContext(DiagnosticAction::create),
                 [repository = m_repository, ownerType, ownerUuid, storefront]() -> Task<MetadataDraftBo> {
                   co_return demoDraft(*repository, ownerType, ownerUuid, storefront);
                 });
}

Task<Result<MetadataDraftBo>> DemoWorkspaceMetadataService::update(MetadataDraftBo draft, QString keywordField,
                                                                   QString subtitle, QString title) {
  // Works on the draft the caller passed, without consulting the repository or checking the length
  // limits.
  co_return Success{demoMetadataSaved(std::move(draft), std::move(keywordField), std::move(subtitle), std::move(title))};
}

Task<Result<MetadataRuleSetBo>> DemoWorkspaceMetadataService::rules() { co_return Success{demoMetadataRules()}; }

// Only the owner's uuid is used; the texts and the storefront are ignored.
Task<Result<MetadataAnalysisBo>> DemoWorkspaceMetadataService::analyze(QString, QString, QString ownerUuid, QString,
                                                                       QString, QString) {
  return guarded(demoMetadataContext(DiagnosticAction::analyze),
                 [repository = m_repository, ownerUuid]() -> Task<MetadataAnalysisBo> {
                   co_return demoMetadataAnalysis(repository->appByPortfolioUuid(ownerUuid));
                 });
}

}  // namespace qv
