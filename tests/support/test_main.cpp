// Shared test entry: offscreen Qt application and a scratch HOME and runtime folder per test.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ScratchHome : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    m_dir = std::make_unique<QTemporaryDir>();
    const QString root = m_dir->path();
    for (const char* sub : {"home", "runtime", "config", "data", "cache"}) QDir(root).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", (root + "/home").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { m_dir.reset(); }

 private:
  std::unique_ptr<QTemporaryDir> m_dir;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quorvanta-tests"));
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchHome);
  return RUN_ALL_TESTS();
}
