/*
 * Pulls source places and stack frames out of a trace's text with regular expressions, and fills
 * in a failure's context only when it has none yet.
 */
#include "core/error_diagnostics.h"

#include <QRegularExpression>

namespace qv {
namespace {

constexpr qsizetype kMaxEntries = 20;

// A file name, a line and an optional column.
QString place(const QRegularExpressionMatch& match, int file) {
  // The line and column must sit in the two capture groups right after `file`, so both patterns
  // keep that order.
  QString text = match.captured(file) + QLatin1Char(':') + match.captured(file + 1);
  if (match.hasCaptured(file + 2) && !match.captured(file + 2).isEmpty()) {
    text += QLatin1Char(':') + match.captured(file + 2);
  }
  return text;
}

}  // namespace

ErrorDiagnostics ErrorDiagnostics::withContext(const DiagnosticContext& newContext) const {
  ErrorDiagnostics copy = *this;
  if (!copy.context) copy.context = newContext;
  return copy;
}

QStringList ErrorDiagnostics::references(const StackTrace& trace) {
  // Folders are matched but not captured: "src/app/core/json.cpp:12:3" gives "json.cpp:12:3".
  static const QRegularExpression ownSource(QStringLiteral(
      "src/app/(?:[A-Za-z0-9_]+/)*([A-Za-z0-9_.]+\\.(?:cpp|h)):(\\d+)(?::(\\d+))?"));
  QStringList found;
  auto matches = ownSource.globalMatch(trace.text());
  while (matches.hasNext() && found.size() < kMaxEntries) found << place(matches.next(), 1);
  return found;
}

QList<DiagnosticFrame> ErrorDiagnostics::stackFrames(const StackTrace& trace) {
  // "#3 load<int> (lib/a.cc:7)" gives symbol "load" and source "a.cc:7". The path needs at least
  // one slash, so "(a.cc:7)" is skipped.
  static const QRegularExpression frame(
      QStringLiteral("^[ \\t]*#\\d+[ \\t]+([A-Za-z0-9_.]+)(?:<[^\\n()]*>)?[ \\t]+"
                     "\\((?:[^\\s():]*/)+([A-Za-z0-9_.]+\\.(?:cpp|cc|cxx|h|hpp)):(\\d+)(?::(\\d+))?\\)"),
      QRegularExpression::MultilineOption);
  QList<DiagnosticFrame> found;
  auto matches = frame.globalMatch(trace.text());
  while (matches.hasNext() && found.size() < kMaxEntries) {
    const auto match = matches.next();
    found.append({match.captured(1), place(match, 2)});
  }
  return found;
}

}  // namespace qv
