// A holder's own writes against its reads, event by event: which writes a read's answer is shown
// with, and when one more read is owed. A value here is the list of marks the writes leave: "w1~"
// while write 1 runs, "w1" once it has landed.
#include "core/own_writes.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace qv {
namespace {

using Marks = OwnWrites<QStringList>;

Marks::Patch marking(const QString& mark) {
  return [mark](const QStringList& value) { return value.contains(mark) ? value : value + QStringList{mark}; };
}

struct OwnWritesCase {
  const char* name;
  // "R1" read 1 begins, "r1" its answer comes (the server's value: no marks), "e1" it fails;
  // "W1" write 1 begins, "A1" it is answered, "F1" it fails, "U1" no answer came;
  // "T" the holder asks whether to read again.
  QString steps;
  std::vector<std::optional<QStringList>> shown;  // for each "r", in turn; none: dropped
  std::vector<bool> rereads;                      // for each "T", in turn
};

TEST(OwnWritesTest, aReadIsShownWithTheWritesItMayNotHoldAndOneMoreReadFollowsAnUnknownOrder) {
  const OwnWritesCase cases[] = {
      {"a read begun after the answer holds the write", "W1 A1 R1 r1 T", {QStringList{}}, {false}},
      {"a read begun before, answered after the answer", "R1 W1 A1 r1 T T", {QStringList{"w1"}}, {true, false}},
      {"a read answered while the write runs, read again once it is answered", "R1 W1 r1 T A1 T",
       {QStringList{"w1~"}}, {false, true}},
      {"a read begun while the write runs, answered after it", "W1 R1 A1 r1 T", {QStringList{"w1"}}, {true}},
      {"a write answered with no read open leaves no trace", "R1 r1 W1 A1 R2 r2 T", {QStringList{}, QStringList{}},
       {false}},
      {"an older read's answer is dropped", "R1 R2 r1 r2 T", {std::nullopt, QStringList{}}, {false}},
      {"a failed write changes nothing", "R1 W1 F1 r1 T", {QStringList{}}, {false}},
      {"a write without an answer owes a read", "W1 U1 T T", {}, {true, false}},
      {"a write without an answer while a read is open: that read does not pay", "R1 W1 U1 r1 T", {QStringList{}},
       {true}},
      {"no read again while a read is open; its own answer settles it", "R1 W1 r1 R2 A1 T r2 T",
       {QStringList{"w1~"}, QStringList{"w1"}}, {false, true}},
      {"a read begun after every answer pays what an earlier one owed", "R1 W1 r1 A1 R2 r2 T",
       {QStringList{"w1~"}, QStringList{}}, {false}},
      {"a failed read keeps what an earlier one owed", "R1 W1 r1 R2 A1 e2 T", {QStringList{"w1~"}}, {true}},
      {"writes apply in the order they began", "R1 W1 W2 A1 r1", {QStringList{"w1", "w2~"}}, {}},
  };
  for (const OwnWritesCase& c : cases) {
    SCOPED_TRACE(c.name);
    Marks marks;
    std::map<QString, Marks::Ticket> tickets;
    std::vector<std::optional<QStringList>> shown;
    std::vector<bool> rereads;
    for (const QString& step : c.steps.split(' ')) {
      const QChar kind = step.front();
      const QString id = step.mid(1);
      if (kind == 'R') tickets[step] = marks.readStarted();
      else if (kind == 'r') shown.push_back(marks.readAnswered(tickets.at("R" + id), {}));
      else if (kind == 'e') marks.readEnded(tickets.at("R" + id));
      else if (kind == 'W') tickets[step] = marks.writeStarted(marking("w" + id + "~"));
      else if (kind == 'A') marks.writeAnswered(tickets.at("W" + id), marking("w" + id));
      else if (kind == 'F') marks.writeAnswered(tickets.at("W" + id), {});
      else if (kind == 'U') marks.writeUnsettled(tickets.at("W" + id));
      else if (kind == 'T') rereads.push_back(marks.takeReread());
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(rereads, c.rereads);
  }
}

TEST(OwnWritesTest, aWritesOwnAnswerIsShownUnderTheWritesStillRunning) {
  Marks marks;
  const Marks::Ticket first = marks.writeStarted(marking("w1~"));
  marks.writeStarted(marking("w2~"));
  marks.writeStarted();  // shows nothing before its answer
  marks.writeAnswered(first, marking("w1"));
  EXPECT_EQ(marks.overRunning({"answer"}), (QStringList{"answer", "w2~"}));
}

}  // namespace
}  // namespace qv
