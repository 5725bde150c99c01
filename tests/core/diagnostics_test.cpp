// Report forms of diagnostic contexts and the evidence taken from trace text.
#include "core/error_diagnostics.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Pins the report forms of DiagnosticContext and DiagnosticVariable, then the evidence drawn from
// StackTrace text. Traces are either written by hand or taken with capture(); references() picks
// source positions from the project's own tree, while stackFrames() pairs symbols with positions
// from any tree. Both cut paths down to the file name and stop at 20 entries. The shared context
// is const, so tests that add variables work on a copy.
const DiagnosticContext kDiagnosticsKeywords{.area = DiagnosticArea::keywords, .action = DiagnosticAction::keywords};

TEST(DiagnosticContext, namesItsOperationAndFailurePoint) {
  EXPECT_EQ(kDiagnosticsKeywords.operation(), QStringLiteral("keywords.keywords"));
  // The context sets no phase, so the last part shows the default, execution.
  EXPECT_EQ(kDiagnosticsKeywords.failurePoint(), QStringLiteral("keywords.keywords.execution"));
  const DiagnosticContext registering{.area = DiagnosticArea::authentication,
                                      .action = DiagnosticAction::register_,
                                      .phase = DiagnosticPhase::secureStorage};
  // The enumerator needs its underscore because register is a C++ keyword; the reported name goes
  // without it.
  EXPECT_EQ(registering.failurePoint(), QStringLiteral("authentication.register.secureStorage"));

  // Returns a changed copy: the condition differs, while area and action carry over.
  const DiagnosticContext captured = kDiagnosticsKeywords.withExceptionEvidence();
  EXPECT_EQ(captured.condition, DiagnosticCondition::exceptionCaptured);
  EXPECT_EQ(captured.area, kDiagnosticsKeywords.area);
  EXPECT_EQ(captured.action, kDiagnosticsKeywords.action);
}

TEST(DiagnosticContext, safeMapHasTheFixedKeysInOrder) {
  DiagnosticContext context = kDiagnosticsKeywords;
  context.variables = {{DiagnosticVariableName::queryPresent, true}, {DiagnosticVariableName::page, 3}};
  const Json expected = Json::parse(R"({
    "operation": "keywords.keywords",
    "phase": "execution",
    "failure_point": "keywords.keywords.execution",
    "diagnostic": "No se pudo completar la operación de keywords, contextos o etiquetas.",
    "expected": "operation_completed",
    "observed": "operationFailed",
    "detected_condition": "operationFailed",
    "variables": [{"name": "queryPresent", "type": "bool", "value": true},
                  {"name": "page", "type": "int", "value": 3}]
  })");
  // Comparing the dumped text makes the order of the keys count as well as their values.
  EXPECT_EQ(context.toSafeMap().dump(), expected.dump());
  // Without variables the key is still written, as an empty list; a missing key would read as null
  // and fail here.
  EXPECT_EQ(kDiagnosticsKeywords.toSafeMap()["variables"], Json::array());
}

TEST(DiagnosticContext, reportsAtMost24Variables) {
  DiagnosticContext context = kDiagnosticsKeywords;
  for (int i = 0; i < 30; ++i) context.variables.append({DiagnosticVariableName::itemCount, i});
  const Json variables = context.toSafeMap()["variables"];
  ASSERT_EQ(variables.size(), 24u);
  // The 30 variables hold 0 to 29 and the first 24 are kept, so the last one reported is 23.
  // Repeating one name does not merge them.
  EXPECT_EQ(variables.back()["value"], 23);
}

TEST(DiagnosticVariable, integersBeyondABillionAreOmitted) {
  struct Case {
    std::int64_t value;
    bool reported;
  };
  // The limit is inclusive on both sides: 1,000,000,000 is reported and 1,000,000,001 is not.
  for (const Case c : {Case{1'000'000'000, true}, Case{-1'000'000'000, true}, Case{1'000'000'001, false},
                       Case{-1'000'000'001, false}, Case{0, true}}) {
    const Json map = DiagnosticVariable(DiagnosticVariableName::selectedCount, c.value).toSafeMap();
    EXPECT_EQ(map["type"], "int") << c.value;
    if (c.reported) {
      EXPECT_EQ(map.dump(), Json({{"name", "selectedCount"}, {"type", "int"}, {"value", c.value}}).dump());
    } else {
      // A value past the limit leaves name and type in place and puts the omitted flag where the
      // value would be, so a reader can tell it from a variable that was never set.
      EXPECT_EQ(map.dump(), Json({{"name", "selectedCount"}, {"type", "int"}, {"omitted", true}}).dump());
    }
  }
}

// Builds a trace of numbered frames, each followed by a suspension line that is no frame. With
// path "src/x", frame 1 reads "#1      Widget.step1<T> (src/x/file_1.cpp:11:7)": the index names
// symbol and file, and the line is 10 plus the index.
QString traceOf(int frames, const char* path) {
  QString text;
  for (int i = 0; i < frames; ++i) {
    text += QStringLiteral("#%1      Widget.step%2<T> (%3/file_%2.cpp:%4:7)\n").arg(i).arg(i).arg(QLatin1String(path)).arg(10 + i);
    text += QStringLiteral("<asynchronous suspension>\n");
  }
  return text;
}

TEST(ErrorDiagnostics, takesAtMost20ReferencesAndFrames) {
  const StackTrace trace(traceOf(25, "src/app/services/portfolio"));
  const QStringList references = ErrorDiagnostics::references(trace);
  ASSERT_EQ(references.size(), 20);
  EXPECT_EQ(references.first(), QStringLiteral("file_0.cpp:10:7"));
  const QList<DiagnosticFrame> frames = ErrorDiagnostics::stackFrames(trace);
  ASSERT_EQ(frames.size(), 20);
  EXPECT_EQ(frames[19], (DiagnosticFrame{QStringLiteral("Widget.step19"), QStringLiteral("file_19.cpp:29:7")}));
}

TEST(ErrorDiagnostics, referencesComeOnlyFromOurSourcesFramesFromAnyTree) {
  const StackTrace trace(QStringLiteral(
      "#0   QObject.event (/usr/include/qt6/QtCore/qobject.h:120)\n"
      "#1   ??\n"
      "#2   Portfolio.load (/home/dev/quorvanta/src/app/state/portfolio/portfolio_cubit.cpp:88:3)\n"
      "see also src/app/core/json.cpp:12 in the middle of a line\n"));
  EXPECT_EQ(ErrorDiagnostics::references(trace),
            (QStringList{QStringLiteral("portfolio_cubit.cpp:88:3"), QStringLiteral("json.cpp:12")}));
  // Here a line needs the frame form, so the Qt frame is in and the "see also" line is out.
  EXPECT_EQ(ErrorDiagnostics::stackFrames(trace),
            (QList<DiagnosticFrame>{{QStringLiteral("QObject.event"), QStringLiteral("qobject.h:120")},
                                    {QStringLiteral("Portfolio.load"), QStringLiteral("portfolio_cubit.cpp:88:3")}}));

  // The same layout as in the limit test with another path, so the path alone decides that there
  // are no references.
  const StackTrace platformOnly(traceOf(5, "/usr/lib/qt6"));
  EXPECT_TRUE(ErrorDiagnostics::references(platformOnly).isEmpty());
  EXPECT_TRUE(ErrorDiagnostics::references(StackTrace()).isEmpty());
  EXPECT_TRUE(ErrorDiagnostics::stackFrames(StackTrace()).isEmpty());
}

TEST(StackTrace, capturedFramesReadBackAsEvidence) {
  const StackTrace inner = StackTrace::capture();
  const StackTrace both = inner.followedBy(StackTrace(QStringLiteral("#0 Outer.call (src/app/core/outer.cpp:5:1)\n")));
  const QList<DiagnosticFrame> frames = ErrorDiagnostics::stackFrames(both);
  ASSERT_EQ(frames.size(), 2);
  EXPECT_TRUE(frames[0].symbol.endsWith(QStringLiteral("TestBody"))) << frames[0].symbol.toStdString();
  EXPECT_TRUE(frames[0].source.startsWith(QStringLiteral("diagnostics_test.cpp:"))) << frames[0].source.toStdString();
  EXPECT_EQ(frames[1].symbol, QStringLiteral("Outer.call"));
  // The appended trace is renumbered: its frame was #0 and follows the single captured frame, so
  // it becomes #1.
  EXPECT_TRUE(both.text().contains(QStringLiteral("#1 Outer.call")));
  // The captured frame lies in a test source, so it shows among the frames but not among the
  // references.
  EXPECT_EQ(ErrorDiagnostics::references(both), QStringList{QStringLiteral("outer.cpp:5:1")});
}

// Captures a trace from inside a const member, an rvalue-qualified template and a lambda, so the
// symbols expected below show what is stripped from each signature.
struct Recorder {
  StackTrace where() const { return StackTrace::capture(); }
  template <typename T>
  StackTrace generic(T) && { return StackTrace::capture(); }
  StackTrace inLambda() { return [] { return StackTrace::capture(); }(); }
};

TEST(StackTrace, namesMemberFunctionsWithoutReturnTypeOrQualifiers) {
  // value(0) gives an empty frame when the list is empty, so a trace without frames fails the
  // comparison and does not index out of range.
  EXPECT_EQ(ErrorDiagnostics::stackFrames(Recorder().where()).value(0).symbol, QStringLiteral("Recorder.where"));
  EXPECT_EQ(ErrorDiagnostics::stackFrames(Recorder().generic(1)).value(0).symbol, QStringLiteral("Recorder.generic"));
  EXPECT_EQ(ErrorDiagnostics::stackFrames(Recorder().inLambda()).value(0).symbol,
            QStringLiteral("Recorder.inLambda.lambda"));
}

TEST(ErrorDiagnostics, withContextKeepsAnExistingContext) {
  const ErrorDiagnostics none{.exceptionType = QStringLiteral("X")};
  const ErrorDiagnostics first = none.withContext(kDiagnosticsKeywords);
  EXPECT_EQ(first.context, kDiagnosticsKeywords);
  // The second context differs in its condition, so equality with the first proves it was not
  // replaced.
  EXPECT_EQ(first.withContext(kDiagnosticsKeywords.withExceptionEvidence()).context, kDiagnosticsKeywords);
}

}  // namespace
}  // namespace qv
