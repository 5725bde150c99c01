// The preference file: typed values across restarts, ordered writes, refused writes and files
// that cannot be used.
#include "services/storage/json_file_preference_store.h"

#include "core/clock.h"
#include "platform/platform_plugins.h"
#include "platform/preferences_plugin.h"
#include "support/async_wait.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace qv {
namespace {

// The tests reuse the same relative path and expect to find nothing there at first, so the config
// location has to be empty when a test begins.
QString configPath(const QString& relative) {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(relative);
}

// Opens on the default clock; the tests that check the name of a set-aside file call open()
// themselves with a VirtualClock.
std::shared_ptr<JsonFilePreferenceStore> openStore(const QString& path) {
  return test::await(JsonFilePreferenceStore::open(path));
}

// Creates the parent folders first, because QFile does not. The function returns void since
// ASSERT_TRUE needs that, and a failed assertion leaves this helper without stopping the test that
// called it. The destructor of QFile flushes and closes the file.
void jsonFilePreferenceStoreWriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Gives an empty array when the file cannot be opened, so a missing file, a folder and an empty
// file look alike to the caller. A symbolic link is followed to the bytes of its target.
QByteArray jsonFilePreferenceStoreReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(JsonFilePreferenceStore, valuesKeepTheirTypesAcrossARestartInAFolderCreatedOnFirstWrite) {
  const QString path = configPath(QStringLiteral("quorvanta/preferences.json"));
  auto store = openStore(path);
  EXPECT_TRUE(store->keys().isEmpty());

  EXPECT_TRUE(test::await(store->setString(QStringLiteral("workspace.ana@x.com.route"), QStringLiteral("/workspace/home"))));
  EXPECT_TRUE(test::await(store->setBool(QStringLiteral("desktop.sidebar.hidden"), true)));
  EXPECT_TRUE(test::await(store->setInt(QStringLiteral("onboarding.v1.step"), 2)));
  EXPECT_TRUE(test::await(store->setDouble(QStringLiteral("desktop.sidebar.width"), 272.0)));
  EXPECT_TRUE(test::await(store->setString(QStringLiteral("a/b"), QStringLiteral("ñandú ✓"))));
  EXPECT_TRUE(test::await(store->setString(QStringLiteral("gone"), QStringLiteral("x"))));
  EXPECT_TRUE(test::await(store->remove(QStringLiteral("gone"))));
  // Removing a key that was never stored counts as success, not as a refused write.
  EXPECT_TRUE(test::await(store->remove(QStringLiteral("never-there"))));
  // Lets go of the first store before reopening, so that the values checked below can come from
  // the file alone.
  store.reset();

  auto reopened = openStore(path);
  EXPECT_EQ(reopened->keys(), (QSet<QString>{QStringLiteral("workspace.ana@x.com.route"), QStringLiteral("desktop.sidebar.hidden"),
                                             QStringLiteral("onboarding.v1.step"), QStringLiteral("desktop.sidebar.width"),
                                             QStringLiteral("a/b")}));
  EXPECT_EQ(reopened->getString(QStringLiteral("workspace.ana@x.com.route")), QStringLiteral("/workspace/home"));
  EXPECT_EQ(reopened->getBool(QStringLiteral("desktop.sidebar.hidden")), true);
  EXPECT_EQ(reopened->getInt(QStringLiteral("onboarding.v1.step")), 2);
  EXPECT_EQ(reopened->getDouble(QStringLiteral("desktop.sidebar.width")), 272.0);
  EXPECT_EQ(reopened->getString(QStringLiteral("a/b")), QStringLiteral("ñandú ✓"));
  // 272.0 stayed a decimal: it did not come back as a whole number.
  EXPECT_THROW(reopened->getInt(QStringLiteral("desktop.sidebar.width")), PreferenceTypeError);
  EXPECT_EQ(reopened->getString(QStringLiteral("absent")), std::nullopt);
}

TEST(JsonFilePreferenceStore, writesCalledBackToBackAreAllStoredInCallOrder) {
  const QString path = configPath(QStringLiteral("quorvanta/preferences.json"));
  auto store = openStore(path);
  // The three calls are made before any of them is awaited. The value read right after them must
  // already be the last one, so a reader does not wait for the disk.
  auto first = store->setString(QStringLiteral("k"), QStringLiteral("first"));
  auto other = store->setInt(QStringLiteral("n"), 5);
  auto last = store->setString(QStringLiteral("k"), QStringLiteral("last"));
  EXPECT_EQ(store->getString(QStringLiteral("k")), QStringLiteral("last"));
  EXPECT_TRUE(test::await(std::move(first)));
  EXPECT_TRUE(test::await(std::move(other)));
  EXPECT_TRUE(test::await(std::move(last)));
  // Each rewrite replaced the file in one rename: no partial file is left beside it.
  EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("preferences.json")});

  // A fresh store shows the order on disk: had the first write landed after the last, k would come
  // back as "first" here.
  auto reopened = openStore(path);
  EXPECT_EQ(reopened->getString(QStringLiteral("k")), QStringLiteral("last"));
  EXPECT_EQ(reopened->getInt(QStringLiteral("n")), 5);
}

TEST(JsonFilePreferenceStore, handEditedValuesReadOnlyAsTheirOwnTypeWholeNumbersAlsoAsDecimals) {
  const QString path = configPath(QStringLiteral("quorvanta/preferences.json"));
  // The spelling of a number sets its type: 300 reads as an int and as a double, while 50.0 is a
  // decimal and getInt refuses it. 10000000000 is whole but above 2147483647, the largest 32-bit
  // int, so it can be read as a double only.
  jsonFilePreferenceStoreWriteFile(path, R"({"width": 300, "size": 50.0, "flag": true, "empty": null, "huge": 10000000000, "list": [1]})");
  auto store = openStore(path);

  EXPECT_EQ(store->getDouble(QStringLiteral("width")), 300.0);
  EXPECT_EQ(store->getInt(QStringLiteral("width")), 300);
  EXPECT_THROW(store->getInt(QStringLiteral("size")), PreferenceTypeError);
  EXPECT_THROW(store->getString(QStringLiteral("flag")), PreferenceTypeError);
  EXPECT_THROW(store->getBool(QStringLiteral("width")), PreferenceTypeError);
  EXPECT_THROW(store->getInt(QStringLiteral("huge")), PreferenceTypeError);
  EXPECT_EQ(store->getDouble(QStringLiteral("huge")), 1e10);
  // A null or a list is present but has no readable type. The getters throw for it instead of
  // answering nullopt, which is kept for an absent key.
  for (const char* key : {"empty", "list"}) {
    EXPECT_TRUE(store->containsKey(QString::fromLatin1(key)));
    EXPECT_THROW(store->getString(QString::fromLatin1(key)), PreferenceTypeError) << key;
    EXPECT_THROW(store->getDouble(QString::fromLatin1(key)), PreferenceTypeError) << key;
  }

  // Unreadable values are kept, not dropped, when something else is written.
  EXPECT_TRUE(test::await(store->setBool(QStringLiteral("flag"), false)));
  EXPECT_TRUE(openStore(path)->containsKey(QStringLiteral("list")));
}

TEST(JsonFilePreferenceStore, aRefusedWriteAnswersFalseAndKeepsThePreviousValue) {
  // The folder that should hold the file is a regular file, so nothing can be written there.
  const QString blocker = configPath(QStringLiteral("blocker"));
  // Opening below a regular file still yields a store; the failure shows up later, when the write
  // cannot create the folder.
  jsonFilePreferenceStoreWriteFile(blocker, "not a folder");
  auto store = openStore(blocker + QStringLiteral("/preferences.json"));

  EXPECT_FALSE(test::await(store->setString(QStringLiteral("k"), QStringLiteral("v"))));
  // A refused write must not linger in memory either, or the running program would see a value
  // that is lost at the next start.
  EXPECT_FALSE(store->containsKey(QStringLiteral("k")));

  const QString path = configPath(QStringLiteral("quorvanta/preferences.json"));
  auto healthy = openStore(path);
  EXPECT_TRUE(test::await(healthy->setDouble(QStringLiteral("w"), 1.5)));
  // JSON has no notation for NaN or infinity, so both are refused. The earlier 1.5 has to survive
  // in the open store and in the file.
  EXPECT_FALSE(test::await(healthy->setDouble(QStringLiteral("w"), std::numeric_limits<double>::quiet_NaN())));
  EXPECT_FALSE(test::await(healthy->setDouble(QStringLiteral("w"), std::numeric_limits<double>::infinity())));
  EXPECT_EQ(healthy->getDouble(QStringLiteral("w")), 1.5);
  EXPECT_EQ(openStore(path)->getDouble(QStringLiteral("w")), 1.5);
}

TEST(JsonFilePreferenceStore, refusesToWriteThroughALinkPlantedAfterStart) {
  const QString path = configPath(QStringLiteral("quorvanta/preferences.json"));
  const QString target = configPath(QStringLiteral("elsewhere.json"));
  auto store = openStore(path);
  EXPECT_TRUE(test::await(store->setString(QStringLiteral("k"), QStringLiteral("before"))));
  // The target holds valid JSON, so the refusal below is due to the link and not to unreadable
  // content. The store's own file is removed first because a link cannot be created over an
  // existing name.
  jsonFilePreferenceStoreWriteFile(target, "{}");
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::link(target, path));

  // Three things must hold after the refusal: the caller gets false, memory keeps "before", and
  // the target still reads "{}", which shows that nothing was written through the link.
  EXPECT_FALSE(test::await(store->setString(QStringLiteral("k"), QStringLiteral("v"))));
  EXPECT_EQ(store->getString(QStringLiteral("k")), QStringLiteral("before"));
  EXPECT_EQ(jsonFilePreferenceStoreReadFile(target), QByteArray("{}"));
}

// One way to leave something unusable at the preference path. make receives the full path, and its
// parent folder already exists by then.
struct UnusableFile {
  const char* name;
  std::function<void(const QString& path)> make;
  bool keepsBytes;  // whether the set-aside copy still holds the original bytes
};

class UnusablePreferenceFile : public ::testing::TestWithParam<UnusableFile> {};

TEST_P(UnusablePreferenceFile, isSetAsideWithAWarningAndTheStoreStartsEmptyAndWorks) {
  const QString path = configPath(QStringLiteral("quorvanta/preferences.json"));
  QDir().mkpath(QFileInfo(path).absolutePath());
  GetParam().make(path);
  // Taken before open(), which moves whatever is at the path out of the way.
  const QByteArray original = jsonFilePreferenceStoreReadFile(path);

  // 2023-11-14T22:13:20Z
  VirtualClock clock(Instant(std::chrono::seconds(1'700'000'000)));
  // The capture has to exist before open(), because the warning is logged while opening.
  test::LogCapture log;
  auto store = test::await(JsonFilePreferenceStore::open(path, clock));

  EXPECT_TRUE(store->keys().isEmpty());
  const QString aside = path + QStringLiteral(".corrupt-20231114T221320Z");
  // QFileInfo::exists() follows links and answers false for a dangling one, so isSymLink() is
  // needed to recognise that link after it was moved.
  EXPECT_TRUE(QFileInfo(aside).exists() || QFileInfo(aside).isSymLink());
  if (GetParam().keepsBytes) {
    EXPECT_EQ(jsonFilePreferenceStoreReadFile(aside), original);
  }
  ASSERT_EQ(log.warnings().size(), 1);
  EXPECT_TRUE(log.warnings().first().startsWith(QStringLiteral("quorvanta.preferences: ")));
  EXPECT_TRUE(log.warnings().first().contains(aside));

  // The path must be free again after the set-aside, so that this write creates a normal file
  // which a second store can read.
  EXPECT_TRUE(test::await(store->setString(QStringLiteral("k"), QStringLiteral("v"))));
  EXPECT_EQ(openStore(path)->getString(QStringLiteral("k")), QStringLiteral("v"));
}

// An array is valid JSON but holds no keys, and the bytes ff and fe cannot occur in UTF-8. A link
// is set aside even when its target is a usable "{}"; reading through the moved link still gives
// those bytes. A dangling link and a folder have no bytes to compare, hence false.
const UnusableFile kUnusableFiles[] = {
    {"truncatedJson", [](const QString& p) { jsonFilePreferenceStoreWriteFile(p, R"({"k": "v)"); }, true},
    {"emptyFile", [](const QString& p) { jsonFilePreferenceStoreWriteFile(p, ""); }, true},
    {"arrayAtTopLevel", [](const QString& p) { jsonFilePreferenceStoreWriteFile(p, "[1, 2]"); }, true},
    {"invalidUtf8", [](const QString& p) { jsonFilePreferenceStoreWriteFile(p, "{\"k\": \"\xff\xfe\"}"); }, true},
    {"symbolicLink",
     [](const QString& p) {
       jsonFilePreferenceStoreWriteFile(p + QStringLiteral(".target"), "{}");
       QFile::link(p + QStringLiteral(".target"), p);
     },
     true},
    {"danglingLink", [](const QString& p) { QFile::link(p + QStringLiteral(".missing"), p); }, false},
    {"folder", [](const QString& p) { QDir().mkpath(p); }, false},
};

INSTANTIATE_TEST_SUITE_P(Files, UnusablePreferenceFile, ::testing::ValuesIn(kUnusableFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonFilePreferenceStore, aSecondSetAsideOfTheSameSecondGetsItsOwnName) {
  const QString path = configPath(QStringLiteral("quorvanta/preferences.json"));
  // The clock is not advanced between the two opens, so both set-asides ask for the same
  // timestamped name. The second must take the suffix -2 rather than overwrite "broken one".
  VirtualClock clock(Instant(std::chrono::seconds(1'700'000'000)));
  jsonFilePreferenceStoreWriteFile(path, "broken one");
  test::await(JsonFilePreferenceStore::open(path, clock));
  jsonFilePreferenceStoreWriteFile(path, "broken two");
  test::await(JsonFilePreferenceStore::open(path, clock));

  EXPECT_EQ(jsonFilePreferenceStoreReadFile(path + QStringLiteral(".corrupt-20231114T221320Z")), QByteArray("broken one"));
  EXPECT_EQ(jsonFilePreferenceStoreReadFile(path + QStringLiteral(".corrupt-20231114T221320Z-2")), QByteArray("broken two"));
}

// Stands in for the platform by answering a fixed path, so the test can tell that the store file
// is created where the plugin says.
class FilePathPlugin final : public PreferencesPlugin {
 public:
  explicit FilePathPlugin(QString path) : m_path(std::move(path)) {}
  QString storageFilePath() const override { return m_path; }

 private:
  QString m_path;
};

TEST(JsonFilePreferenceStore, thePlatformStoreUsesThePluginPathAndNeedsThePlugin) {
  PluginRegistry registry;
  // The registry is a local object handed over by address, so the pointer is set back to nullptr
  // at the end, before the object goes out of scope.
  setPlatformRegistry(&registry);
  EXPECT_THROW(test::await(openPlatformPreferenceStore()), std::runtime_error);

  const QString path = configPath(QStringLiteral("from-plugin/preferences.json"));
  registry.publish<PreferencesPlugin>(std::make_shared<FilePathPlugin>(path));
  auto store = test::await(openPlatformPreferenceStore());
  EXPECT_TRUE(test::await(store->setBool(QStringLiteral("k"), true)));
  EXPECT_TRUE(QFile::exists(path));
  setPlatformRegistry(nullptr);
}

}  // namespace
}  // namespace qv
