// Writes through the MCP server refresh the workspace holders in their order, once per write,
// creating a holder that was not used yet; other changes of the server state refresh nothing.
#include "core/cubit.h"
#include "views/navigation/view_scope.h"
#include "views/workspace/mcp_mutation_refresh.h"

#include "support/qt_printers.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace qv {
namespace {

// These tests feed McpMutationRefresh from a fake server holder and read the result from a shared
// log. Emitting a ServerState changes the sequence the refresher reads through a callback; when it
// counts as a new write, the refresh callbacks run in list order, and the holders they read append
// their names to the log. The holders are provided lazily on the workspace, so a logged name also
// proves that a refresh created its holder.
struct ServerState {
  std::int64_t mutationSequence = 0;
  bool running = false;
  bool operator==(const ServerState&) const = default;
};
class FakeServerHolder final : public Cubit<ServerState> {
 public:
  FakeServerHolder() : Cubit<ServerState>({}) {}
};

struct Nothing {
  bool operator==(const Nothing&) const = default;
};
// Holders are found by type, so N exists only to make each alias a distinct type with its own
// place in the scope. The log is not owned and must outlive the holder; the tests declare it
// before the workspace for that reason.
template <int N>
class Refreshable final : public Cubit<Nothing> {
 public:
  Refreshable(QString name, QStringList* log) : Cubit<Nothing>({}), m_name(std::move(name)), m_log(log) {}
  void refresh() { m_log->append(m_name); }

 private:
  QString m_name;
  QStringList* m_log;
};
using Portfolio = Refreshable<0>;
using Keywords = Refreshable<1>;
using Insights = Refreshable<2>;

TEST(McpMutationRefreshTest, twoWritesRefreshPortfolioKeywordsAndInsightsTwiceInThatOrder) {
  QStringList log;
  QWidget workspace;
  provideLazy<Portfolio>(&workspace, [&] { return new Portfolio(QStringLiteral("portfolio"), &log); });
  provideLazy<Keywords>(&workspace, [&] { return new Keywords(QStringLiteral("keywords"), &log); });
  provideLazy<Insights>(&workspace, [&] { return new Insights(QStringLiteral("insights"), &log); });
  FakeServerHolder server;
  // The sequence is already 3 when the refresher is built, so 3 is its starting point and only 4
  // and 5 count as new.
  server.emit({.mutationSequence = 3});  // writes made before the page was built count as seen

  auto* home = new QWidget();
  auto* refresh = new McpMutationRefresh(
      home, {.holder = &server, .mutationSequence = [&] { return server.state().mutationSequence; }},
      {[](QWidget* at) { read<Portfolio>(at).refresh(); }, [](QWidget* at) { read<Keywords>(at).refresh(); },
       [](QWidget* at) { read<Insights>(at).refresh(); }},
      &workspace);
  EXPECT_EQ(refresh->child(), home);
  EXPECT_EQ(home->parentWidget(), refresh);
  // findCreated() looks without creating, so this shows that building the refresher leaves the
  // holders unused.
  EXPECT_FALSE(ViewScope::existing(&workspace)->findCreated(typeid(Portfolio)));

  // Only `running` changes while the sequence stays at 3, so the state is new but there is nothing
  // to refresh.
  server.emit({.mutationSequence = 3, .running = true});  // not a write
  EXPECT_TRUE(log.isEmpty());
  server.emit({.mutationSequence = 4, .running = true});
  server.emit({.mutationSequence = 5, .running = true});

  // The steps from 3 to 4 and from 4 to 5 each add three names, which gives six entries in two
  // ordered groups.
  EXPECT_EQ(log, (QStringList{QStringLiteral("portfolio"), QStringLiteral("keywords"), QStringLiteral("insights"),
                              QStringLiteral("portfolio"), QStringLiteral("keywords"), QStringLiteral("insights")}));
}

TEST(McpMutationRefreshTest, aWriteEndingAfterTheWorkspacesSessionEndedRefreshesNothing) {
  QStringList log;
  QWidget workspace;
  provideLazy<Portfolio>(&workspace, [&] { return new Portfolio(QStringLiteral("portfolio"), &log); });
  FakeServerHolder server;
  bool live = true;
  // The result is not kept, because the workspace passed as parent owns the refresher.
  new McpMutationRefresh(new QWidget(),
                         {.holder = &server,
                          .mutationSequence = [&] { return server.state().mutationSequence; },
                          .live = [&] { return live; }},
                         {[](QWidget* at) { read<Portfolio>(at).refresh(); }}, &workspace);
  server.emit({.mutationSequence = 1});
  EXPECT_EQ(log, QStringList{QStringLiteral("portfolio")});

  // `live` is captured by reference, so the change is seen at the next emit: sequences 2 and 3
  // arrive, yet the log keeps the single entry from sequence 1.
  live = false;  // signed out while the next write ran
  server.emit({.mutationSequence = 2});
  server.emit({.mutationSequence = 3});
  EXPECT_EQ(log, QStringList{QStringLiteral("portfolio")});
}

}  // namespace
}  // namespace qv
