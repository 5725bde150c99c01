// The copies holders keep of asked saves, when one holder replaced another for the same owner over
// the same draft store (the workspace rebuilt): which confirmation lets a copy go and which one
// must leave the newer copy in place.
#include "services/storage/draft_keeper.h"

#include "services/storage/draft_store.h"

#include "support/async_wait.h"
#include "support/memory_local_cache_service.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

const QString kKeeperOwner = QStringLiteral("nora@example.com");
const QString kKeeperKey = QStringLiteral("tag-new");

enum class Holder { replaced, current };
// asked and confirmed are called without waiting for a result, while kept is awaited before the
// next step runs.
enum class Step { asked, kept, confirmed };

struct KeeperStep {
  Holder holder;
  Step step;
  QString text;
};

struct KeeperCase {
  const char* name;
  std::vector<KeeperStep> steps;
  // nullopt means that no copy may be left under the key, which differs from an empty text, since
  // an empty text is stored as a copy too.
  std::optional<QString> keptAfter;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const KeeperCase& c, std::ostream* os) { *os << c.name; }

class DraftKeeperConfirmationTest : public ::testing::TestWithParam<KeeperCase> {
 protected:
  // Members are built in declaration order, so the cache and the store exist before the keepers
  // that need them. Sharing the store and the owner makes both keepers act on the same entry under
  // kKeeperKey.
  std::shared_ptr<test::MemoryLocalCacheService> cache = std::make_shared<test::MemoryLocalCacheService>();
  std::shared_ptr<DraftStore> store = std::make_shared<DraftStore>(cache);
  // The holder's keeper before the rebuild, and the one of the holder that replaced it.
  std::shared_ptr<DraftKeeper> replaced = std::make_shared<DraftKeeper>(store, kKeeperOwner);
  std::shared_ptr<DraftKeeper> current = std::make_shared<DraftKeeper>(store, kKeeperOwner);
};

TEST_P(DraftKeeperConfirmationTest, aConfirmationLetsTheCopyGoOnlyWhileItIsTheTextConfirmed) {
  for (const KeeperStep& each : GetParam().steps) {
    DraftKeeper& keeper = each.holder == Holder::replaced ? *replaced : *current;
    switch (each.step) {
      case Step::asked:
        keeper.asked(kKeeperKey, each.text);
        break;
      case Step::kept:
        test::await(keeper.keep(kKeeperKey, each.text));
        break;
      case Step::confirmed:
        keeper.confirmed(kKeeperKey, each.text);
        break;
    }
  }
  // Reads through the store, so the check does not depend on what either keeper remembers. It
  // relies on this read being answered after the work that the unawaited steps started.
  EXPECT_EQ(test::await(store->take(kKeeperOwner, kKeeperKey)), GetParam().keptAfter);
}

const QString kUno = QStringLiteral("uno");
const QString kDos = QStringLiteral("dos");
// Five characters over the bound, so the stored copy is shorter than the text given to
// confirmed(). The copy can go only if the comparison uses the text as it was cut.
const QString kLong = QString(DraftStore::kMaxTextLength + 5, u'x');

// What decides is the text, not the holder. With uno asked, dos asked and uno confirmed, the
// stored dos differs from uno and stays; when both holders asked uno, the replaced holder's
// confirmation matches and removes it.
INSTANTIATE_TEST_SUITE_P(
    Confirmations, DraftKeeperConfirmationTest,
    ::testing::Values(
        KeeperCase{"theStoredTextsConfirmationRemovesIt",
                   {{Holder::current, Step::asked, kUno}, {Holder::current, Step::confirmed, kUno}},
                   std::nullopt},
        KeeperCase{"aReplacedTextsConfirmationKeepsTheReplacement",
                   {{Holder::current, Step::asked, kUno},
                    {Holder::current, Step::asked, kDos},
                    {Holder::current, Step::confirmed, kUno}},
                   kDos},
        KeeperCase{"theReplacedHoldersLateConfirmationKeepsTheNewHoldersCopy",
                   {{Holder::replaced, Step::asked, kUno},
                    {Holder::current, Step::asked, kDos},
                    {Holder::replaced, Step::confirmed, kUno}},
                   kDos},
        KeeperCase{"theReplacedHoldersLateConfirmationOfTheSameTextRemovesIt",
                   {{Holder::replaced, Step::asked, kUno},
                    {Holder::current, Step::asked, kUno},
                    {Holder::replaced, Step::confirmed, kUno}},
                   std::nullopt},
        KeeperCase{"theNewHolderConfirmingWhatTheReplacedOneKeptRemovesIt",
                   {{Holder::replaced, Step::asked, kUno}, {Holder::current, Step::confirmed, kUno}},
                   std::nullopt},
        KeeperCase{"aTextKeptAsShownAfterTheSaveStays",
                   {{Holder::replaced, Step::asked, kUno},
                    {Holder::replaced, Step::kept, kDos},
                    {Holder::replaced, Step::confirmed, kUno}},
                   kDos},
        KeeperCase{"aTextLongerThanTheBoundIsConfirmedAsKept",
                   {{Holder::current, Step::asked, kLong}, {Holder::current, Step::confirmed, kLong}},
                   std::nullopt}),
    [](const ::testing::TestParamInfo<KeeperCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
