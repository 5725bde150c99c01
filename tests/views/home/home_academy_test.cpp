// The home page's academy opener: one sheet however often "Academia" is chosen, a holder of its
// own per opening (loading at once, closed with the sheet), its failures as "academy" toasts, and
// a session check that turns false once the user or the session changes.
#include "home_fixture.h"

#include "services/academy/academy_audio_service.h"
#include "services/academy/academy_service.h"
#include "state/academy/academy_cubit.h"
#include "views/academy/academy_sheet.h"
#include "views/components/qv_modal_presenter.h"

#include "support/fake_audio_player.h"

#include <QTest>

namespace qv {
namespace {

using test::HomeFixture;

// The catalogue the sheet needs: the academy's switch answers as told, nothing else is asked.
class HomeScriptedAcademy final : public AcademyService {
 public:
  Task<Result<AcademyCatalogueBo>> catalogue(QString, std::int64_t) override { co_return Success{AcademyCatalogueBo{}}; }
  Task<Result<AcademyLessonBo>> lesson(QString) override { co_return Failure{AppError::genericFailure()}; }
  Task<Result<AcademyAccessBo>> access() override {
    ++accessCalls;
    co_return accessAnswer;
  }
  Task<Result<QUrl>> media(QString) override { co_return Failure{AppError::genericFailure()}; }
  Task<Result<QByteArray>> pdf(QString) override { co_return Failure{AppError::genericFailure()}; }
  Task<Result<AcademyProgressBo>> saveProgress(QString, QString, AcademyProgressBo) override {
    co_return Failure{AppError::genericFailure()};
  }

  Result<AcademyAccessBo> accessAnswer = Success{AcademyAccessBo{.enabled = false, .allowed = true}};
  int accessCalls = 0;
};

class HomeAcademyTest : public HomeFixture {
 protected:
  HomeAcademyTest() {
    // Nothing is ever pending in these openings, so the holders get no progress queue.
    academy = [this](QString owner, std::function<bool()> sessionValid) {
      owners << owner;
      validity = sessionValid;
      auto* made = new AcademyCubit(service, std::make_shared<AcademyAudioService>(audio, clock), nullptr, owner,
                                    std::move(sessionValid), links, clock, clock);
      made->setObjectName(QStringLiteral("academy-holder"));
      holders << made;
      return made;
    };
  }

  QList<QvModalPresenter*> sheets() const {
    QList<QvModalPresenter*> open;
    for (QvModalPresenter* presenter : window.findChildren<QvModalPresenter*>())
      if (!presenter->isClosed() && presenter->findChild<AcademySheet*>()) open << presenter;
    return open;
  }
  bool until(const std::function<bool()>& done) {
    return test::pumpUntil([&] {
      QCoreApplication::processEvents();
      return done();
    });
  }

  std::shared_ptr<HomeScriptedAcademy> service = std::make_shared<HomeScriptedAcademy>();
  std::shared_ptr<test::FakeAudioPlaybackPlugin> audio = std::make_shared<test::FakeAudioPlaybackPlugin>();
  QStringList owners;
  QList<QPointer<AcademyCubit>> holders;
  std::function<bool()> validity;
};

TEST_F(HomeAcademyTest, choosingAcademiaTwiceOpensOneSheetWhoseHolderLoadsAndGoesWithIt) {
  open();
  page()->runUtility(QStringLiteral("academy"));
  page()->runUtility(QStringLiteral("academy"));
  ASSERT_TRUE(until([this] { return holders.size() == 1 && service->accessCalls == 1; }));
  settle();
  EXPECT_EQ(sheets().size(), 1);
  EXPECT_EQ(owners, QStringList{test::kHomeOwner});
  ASSERT_TRUE(until([this] { return holders[0] && holders[0]->state().status == AcademyStatus::disabled; }));
  EXPECT_TRUE(validity());

  sheets().first()->closeModal();
  ASSERT_TRUE(until([this] { return !holders[0]; }));
  // Closed, it opens again with a new holder.
  page()->runUtility(QStringLiteral("academy"));
  ASSERT_TRUE(until([this] { return holders.size() == 2 && sheets().size() == 1; }));
}

TEST_F(HomeAcademyTest, theHoldersFailuresBecomeAcademyToasts) {
  service->accessAnswer = Failure{AppError(AppErrorCode::runtime, QStringLiteral("La academia no responde."))};
  open();
  page()->runUtility(QStringLiteral("academy"));
  ASSERT_TRUE(until([this] {
    for (const QString& id : host().toastIds())
      if (id.startsWith(QStringLiteral("error-academy-"))) return true;
    return false;
  }));
  // The toast stands above the sheet.
  QWidget* shown = nullptr;
  for (const QString& id : host().toastIds()) shown = toast(id);
  ASSERT_TRUE(shown);
  const QWidgetList siblings = [&] {
    QWidgetList list;
    for (QObject* child : shown->parentWidget()->children())
      if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisible()) list << widget;
    return list;
  }();
  EXPECT_GT(siblings.indexOf(shown), siblings.indexOf(sheets().first()));
}

TEST_F(HomeAcademyTest, signingOutOrANewSessionEndsTheHoldersUseOfTheSession) {
  open();
  page()->runUtility(QStringLiteral("academy"));
  ASSERT_TRUE(until([this] { return holders.size() == 1 && validity; }));
  EXPECT_TRUE(validity());
  // A renewed session (a new generation) alone is enough.
  session.auth->tickets.changeSession(session.auth->tickets.unbound());
  EXPECT_FALSE(validity());
  ASSERT_TRUE(until([this] { return holders[0] && !holders[0]->valid(); }));
  sheets().first()->closeModal();
  ASSERT_TRUE(until([this] { return !holders[0]; }));

  page()->runUtility(QStringLiteral("academy"));
  ASSERT_TRUE(until([this] { return holders.size() == 2 && sheets().size() == 1; }));
  EXPECT_TRUE(validity());
  test::await(global->logout());
  EXPECT_FALSE(validity());
  // Signed out, the sheet closes itself and its holder goes.
  ASSERT_TRUE(until([this] { return !holders[1]; }));
}

TEST_F(HomeAcademyTest, withoutASignedInEmailTheAcademyStaysShut) {
  open();
  test::await(global->logout());
  settle();
  if (page()) page()->runUtility(QStringLiteral("academy"));
  settle();
  EXPECT_TRUE(holders.isEmpty());
  EXPECT_TRUE(sheets().isEmpty());
}

}  // namespace
}  // namespace qv
