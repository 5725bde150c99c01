// The Linux developer log: lines go out unquoted as info messages of their own category.
#include "services/observability/qt_developer_log_sink.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct Message {
  QtMsgType type;
  QString category;
  QString text;
};
std::vector<Message> g_messages;

void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  g_messages.push_back({type, QString::fromLatin1(context.category), text});
}

TEST(QtDeveloperLogSink, writesEachLineAsOneInfoMessageOfTheDeveloperCategory) {
  g_messages.clear();
  const QtMessageHandler previous = qInstallMessageHandler(&keep);
  QtDeveloperLogSink().write(QStringLiteral(R"({"event":"application_failure","source":"a b"})"));
  qInstallMessageHandler(previous);

  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].type, QtInfoMsg);
  EXPECT_EQ(g_messages[0].category, QStringLiteral("quorvanta.developer"));
  EXPECT_EQ(g_messages[0].text, QStringLiteral(R"({"event":"application_failure","source":"a b"})"));
}

}  // namespace
}  // namespace qv
