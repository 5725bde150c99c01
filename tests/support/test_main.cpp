// Shared test entry: offscreen Qt application, a scratch HOME and runtime folder per test, and
// `--qv_folder=tests/<folder>`, which keeps only the tests written in that folder (one program
// holds the tests of several folders; each folder runs as its own process).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// gtest's filter syntax: positive patterns, then optionally '-' and negative ones, ':'-separated.
bool matchesGtestFilter(const std::string& name, const std::string& filter) {
  const std::string::size_type dash = filter.find('-');
  const std::string positive = filter.substr(0, dash);
  const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
  const auto anyMatches = [&name](const std::string& patterns) {
    std::string::size_type start = 0;
    while (start <= patterns.size()) {
      std::string::size_type end = patterns.find(':', start);
      if (end == std::string::npos) end = patterns.size();
      const std::string pattern = patterns.substr(start, end - start);
      if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
      start = end + 1;
    }
    return false;
  };
  return (positive.empty() || anyMatches(positive)) && !anyMatches(negative);
}

// The folder of a test's source file, as the compiler spelled it (the build maps the source root
// away, so it reads "tests/<layer>/<feature>"); a path with the root still in it also matches.
bool writtenInFolder(const char* file, std::string_view folder) {
  const std::string_view path(file ? file : "");
  const std::string_view::size_type slash = path.rfind('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view dir = path.substr(0, slash);
  if (dir == folder) return true;
  return dir.size() > folder.size() && dir.ends_with(folder) && dir[dir.size() - folder.size() - 1] == '/';
}

// Narrows the filter to the tests of `folder`. A folder with no test runs nothing and fails,
// so a misspelt folder cannot pass unnoticed.
bool keepOnlyFolder(std::string_view folder) {
  const std::string current = GTEST_FLAG_GET(filter);
  std::string filter;
  ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit->total_test_suite_count(); ++i) {
    const ::testing::TestSuite* suite = unit->GetTestSuite(i);
    for (int j = 0; j < suite->total_test_count(); ++j) {
      const ::testing::TestInfo* info = suite->GetTestInfo(j);
      if (!writtenInFolder(info->file(), folder)) continue;
      const std::string name = std::string(info->test_suite_name()) + "." + info->name();
      if (!matchesGtestFilter(name, current)) continue;
      if (!filter.empty()) filter += ':';
      filter += name;
    }
  }
  if (filter.empty()) return false;
  GTEST_FLAG_SET(filter, filter);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  constexpr std::string_view kFolderFlag = "--qv_folder=";
  std::vector<char*> rest;
  std::string folder;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg.starts_with(kFolderFlag)) {
      folder = std::string(arg.substr(kFolderFlag.size()));
    } else {
      rest.push_back(argv[i]);
    }
  }
  argc = static_cast<int>(rest.size());
  for (int i = 0; i < argc; ++i) argv[i] = rest[static_cast<std::size_t>(i)];
  if (!folder.empty() && !keepOnlyFolder(folder)) {
    std::fprintf(stderr, "No test is written in %s\n", folder.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quorvanta-tests"));
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchHome);
  return RUN_ALL_TESTS();
}
