// The home page's data action: without an app and its loaded market it only asks for them; with
// both it shows the data-portability dialog as the overlay host's modal for that market, and an
// import made there reloads the portfolio and then the keyword table.
#include "home_fixture.h"

#include "views/components/qv_button.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_modal_presenter.h"
#include "views/data/data_portability_dialog.h"
#include "views/home/workspace_content.h"

namespace qv {
namespace {

using test::HomeFixture;
using test::ModeServices;

class HomeDataPortabilityTest : public HomeFixture {
 protected:
  ModeServices& normal() { return services(ExperienceMode::normal); }
  void runDataAction() {
    const auto action = page()->workspaceContent()->params().onDataPortability;
    ASSERT_TRUE(action);
    action();
    settle();
  }
  DataPortabilityDialog* dialog() const {
    QvModalPresenter* modal = host().modal();
    return modal ? modal->findChild<DataPortabilityDialog*>() : nullptr;
  }
  static void press(QvButton* button) {
    ASSERT_TRUE(button && button->isActive());
    const auto onPressed = button->params().onPressed;
    onPressed();
  }
};

TEST_F(HomeDataPortabilityTest, withoutAnAppOrWhileItsMarketsLoadTheActionAsksForThem) {
  for (const bool withApp : {false, true}) {
    SCOPED_TRACE(withApp ? "markets loading" : "no app");
    if (withApp) {
      // The app is selected, its markets are still on their way.
      normal().portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
      normal().research->contextsGate.hold(true);
    }
    open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
    EXPECT_EQ(portfolio().state().selectedItem().has_value(), withApp);
    runDataAction();
    QvToast* asked = toast(QStringLiteral("data-context"));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->params().message, QStringLiteral("Selecciona una app y un mercado para gestionar sus datos."));
    EXPECT_EQ(asked->params().tone, QvToastTone::info);
    EXPECT_FALSE(host().modalId());
    host().dismissToast(QStringLiteral("data-context"));
  }
  normal().research->contextsGate.hold(false);
}

TEST_F(HomeDataPortabilityTest, withAnAppAndItsMarketTheDialogOpensForThatMarketAndAnImportReloads) {
  normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {test::portfolioItem(QStringLiteral("a"))}}};
  MarketContextBo context = test::contextBo(QStringLiteral("ctx-a"));
  context.ownerUuid = QStringLiteral("a");
  normal().research->contextsAnswers.insert(QStringLiteral("a"), Success{QList<MarketContextBo>{context}});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
  ASSERT_TRUE(holder<AppContextCubit>().state().active);

  runDataAction();
  EXPECT_EQ(host().modalId(), QStringLiteral("data-portability"));
  ASSERT_TRUE(dialog());
  EXPECT_EQ(host().modal()->frame()->width(), DataPortabilityDialog::kModalWidth);

  press(dialog()->pickCsvButton());
  settle();
  EXPECT_EQ(normal().data->calls.last(), QStringLiteral("pickCsv ctx-a 1 1"));
  const int refreshes = normal().portfolio->count(QStringLiteral("refresh"));
  const qsizetype keywordLoads = normal().research->keywordQueries.size();
  press(dialog()->findChild<QvButton*>(QStringLiteral("dataConfirmImport")));
  settle();
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("refresh")), refreshes + 1);
  EXPECT_GT(normal().research->keywordQueries.size(), keywordLoads);
  EXPECT_EQ(holder<DataPortabilityCubit>().state().status, DataPortabilityStatus::loaded);

  // "Cerrar" clears the holder and closes the modal.
  press(dialog()->closeButton());
  settle();
  EXPECT_FALSE(host().modalId());
  EXPECT_EQ(holder<DataPortabilityCubit>().state(), DataPortabilityState());
}

// A restore that ended while the program was closing kept its safety backup without showing
// where: the next start names the file, once, in a toast that stays until closed and opens its
// folder; the data dialog then shows it as the file saved last.
TEST_F(HomeDataPortabilityTest, theNextStartNamesTheSafetyBackupARestoreKeptWhileTheProgramClosed) {
  const SavedPortableFileBo kept{.fileName = QStringLiteral("safety-backup-20231114T221320Z.json"),
                                 .folderUri = QUrl::fromLocalFile(QStringLiteral("/data/backups"))};
  normal().data->keptAtClose = kept;
  open();

  QvToast* told = toast(QStringLiteral("safety-backup-kept-at-close"));
  ASSERT_TRUE(told);
  EXPECT_EQ(told->params().message,
            QStringLiteral("La restauración terminó mientras Quorvanta se cerraba. Su backup de seguridad está en "
                           "/data/backups/safety-backup-20231114T221320Z.json."));
  EXPECT_TRUE(told->params().persistent);
  ASSERT_TRUE(told->params().action);
  EXPECT_EQ(told->params().action->label, QStringLiteral("Abrir carpeta"));
  EXPECT_EQ(holder<DataPortabilityCubit>().state().savedFile, kept);
  EXPECT_EQ(normal().data->calls.filter(QStringLiteral("forgetKeptAtClose")).size(), 1) << "told once";
}

// Both openers of the dialog reload the same after a restore: the portfolio (the sidebar's
// folders and apps), the selected app's markets and, for the active one, the keyword table with
// the tags and the metadata draft.
class HomeDataRestoreTest : public HomeDataPortabilityTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HomeDataRestoreTest, aRestoreReloadsEverythingItTouched) {
  const bool fromToolbar = GetParam();
  PortfolioOverviewBo before{.folders = {test::portfolioFolder(QStringLiteral("f-1"))},
                             .items = {test::portfolioItem(QStringLiteral("a"))}};
  before.folders[0].name = QStringLiteral("Carpeta Pre");
  normal().portfolio->refreshAnswer = Success{before};
  MarketContextBo context = test::contextBo(QStringLiteral("ctx-a"));
  context.ownerUuid = QStringLiteral("a");
  normal().research->contextsAnswers.insert(QStringLiteral("a"), Success{QList<MarketContextBo>{context}});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
  ASSERT_TRUE(holder<AppContextCubit>().state().active);

  if (fromToolbar) {
    auto* data = page()->findChild<QvButton*>(QStringLiteral("keywordToolbarData"));
    ASSERT_TRUE(data);
    press(data);
  } else {
    runDataAction();
  }
  settle();
  auto* shown = window.findChild<DataPortabilityDialog*>();
  ASSERT_TRUE(shown);
  press(shown->pickBackupButton());
  settle();
  press(shown->findChild<QvButton*>(QStringLiteral("dataConfirmRestore")));
  settle();
  auto* confirmation = window.findChild<RestoreConfirmationForm*>();
  ASSERT_TRUE(confirmation);
  confirmation->field()->setText(QStringLiteral("RESTORE"));

  // What the server holds after the restore.
  PortfolioOverviewBo after = before;
  after.folders[0].name = QStringLiteral("Carpeta T9");
  normal().portfolio->refreshAnswer = Success{after};
  normal().research->tagsAnswer = Success{QList<UserTagBo>{
      UserTagBo{.uuid = QStringLiteral("t9"), .name = QStringLiteral("Restaurada"), .color = QStringLiteral("chart.blue")}}};
  const int refreshes = normal().portfolio->count(QStringLiteral("refresh"));
  const qsizetype marketLoads = normal().research->calls.filter(QStringLiteral("contexts")).size();
  const int tagLoads = normal().research->tagCalls;
  const qsizetype pageLoads = normal().research->keywordQueries.size();
  const qsizetype draftLoads = normal().metadata->callsOf(QStringLiteral("drafts")).size();
  press(confirmation->restoreButton());
  settle();
  ASSERT_EQ(normal().data->calls.last().section(QLatin1Char(' '), 0, 0), QStringLiteral("restore"));

  EXPECT_EQ(normal().portfolio->count(QStringLiteral("refresh")), refreshes + 1);
  EXPECT_EQ(portfolio().state().overview.folders[0].name, QStringLiteral("Carpeta T9"));
  EXPECT_EQ(normal().research->calls.filter(QStringLiteral("contexts")).size(), marketLoads + 1);
  EXPECT_GT(normal().research->tagCalls, tagLoads);
  ASSERT_EQ(holder<KeywordsCubit>().state().tags.size(), 1);
  EXPECT_EQ(holder<KeywordsCubit>().state().tags[0].name, QStringLiteral("Restaurada"));
  EXPECT_GT(normal().research->keywordQueries.size(), pageLoads);
  EXPECT_GT(normal().metadata->callsOf(QStringLiteral("drafts")).size(), draftLoads);

  const QPointer<DataPortabilityDialog> closing(shown);
  press(shown->closeButton());
  settle();
  test::deleteRetiredWidgets();
  EXPECT_FALSE(closing);
}

INSTANTIATE_TEST_SUITE_P(Openers, HomeDataRestoreTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "keywordToolbar" : "workspaceDataAction"; });

}  // namespace
}  // namespace qv
