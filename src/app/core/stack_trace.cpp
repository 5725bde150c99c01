/*
 * Builds one-frame traces from a source location and joins traces into one numbered list. The
 * capture step reduces the compiler's function signature to a dotted name and cuts the file path
 * to the source tree. Joining works on the text alone, so it relies on frames starting a line with
 * "#" and a number.
 */
#include "core/stack_trace.h"

#include <QRegularExpression>
#include <QStringList>

namespace qv {
namespace {

// GCC's function names look like "qv::Task<int> qv::Foo::bar(int) [with T = ...]", Clang's like
// "qv::Task<int> qv::Foo::bar(int) [T = ...]"; a frame wants the bare qualified name "Foo.bar"
// (lambdas, "<lambda(int)>" or "(anonymous class)::operator()", become "lambda").
QString symbolOf(const char* functionName) {
  QString text = QString::fromLatin1(functionName);
  if (const auto with = text.indexOf(QLatin1String(" [")); with >= 0) text.truncate(with);
  // This leaves an empty piece between two "::", which the split below skips.
  text.replace(QLatin1String("{anonymous}"), QString());
  // Moving the bracket behind the word keeps "lambda" outside the angle brackets, whose content is
  // dropped: "<lambda(int)>" becomes "lambda<(int)>" and then "lambda".
  text.replace(QLatin1String("<lambda"), QLatin1String("lambda<"));
  text.replace(QLatin1String("(anonymous class)::operator()"), QLatin1String("lambda"));

  QString flat;
  // Only text outside all brackets is kept, so spaces inside arguments cannot split the name.
  // "qv::Task<int> qv::Foo::bar(int)" flattens to "qv::Task qv::Foo::bar", whose last word gives
  // "Foo.bar".
  int parens = 0;
  int angles = 0;
  for (const QChar c : text) {
    if (c == QLatin1Char('(')) ++parens;
    else if (c == QLatin1Char(')')) parens = qMax(0, parens - 1);
    else if (c == QLatin1Char('<') && parens == 0) ++angles;
    else if (c == QLatin1Char('>') && parens == 0) angles = qMax(0, angles - 1);
    else if (parens == 0 && angles == 0) flat.append(c);
  }
  // The return type, when there is one, comes first; qualifiers of the function come last.
  QStringList words = flat.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Trailing qualifiers must go first, or "const" would be taken for the function name.
  static const QStringList qualifiers{QStringLiteral("const"), QStringLiteral("volatile"),
                                      QStringLiteral("noexcept"), QStringLiteral("&"), QStringLiteral("&&")};
  while (!words.isEmpty() && qualifiers.contains(words.last())) words.removeLast();
  const QString qualified = words.isEmpty() ? QString() : words.last();
  QStringList parts;
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  for (const QString& part : qualified.split(QLatin1String("::"), Qt::SkipEmptyParts)) {
    if (identifier.match(part).hasMatch()) parts << part;
  }
  if (!parts.isEmpty() && parts.first() == QLatin1String("qv")) parts.removeFirst();
  return parts.isEmpty() ? QStringLiteral("unknown") : parts.join(QLatin1Char('.'));
}

QString sourcePathOf(const char* fileName) {
  QString path = QString::fromUtf8(fileName);
  if (path.startsWith(QLatin1String("src/"))) return path;
  // The last match is used so that a checkout lying under another "src" directory is still cut at
  // the inner one; the added 1 drops the leading slash.
  const auto at = path.lastIndexOf(QLatin1String("/src/"));
  return at >= 0 ? path.mid(at + 1) : path;
}

}  // namespace

StackTrace StackTrace::capture(std::source_location where) {
  return StackTrace(QStringLiteral("#0      %1 (%2:%3:%4)\n")
                        .arg(symbolOf(where.function_name()), sourcePathOf(where.file_name()))
                        .arg(where.line())
                        .arg(where.column()));
}

StackTrace StackTrace::followedBy(const StackTrace& outer) const {
  if (outer.isEmpty()) return *this;
  if (isEmpty()) return outer;
  // Multiline mode lets "^" match at each line, so every frame is counted and not just the first.
  static const QRegularExpression frameNumber(QStringLiteral("^(\\s*)#(\\d+)"),
                                              QRegularExpression::MultilineOption);
  // The frame count is the first free number: after #0 and #1 here, the outer #0 becomes #2.
  const int offset = int(m_text.count(frameNumber));
  QString shifted;
  int last = 0;
  auto matches = frameNumber.globalMatch(outer.m_text);
  while (matches.hasNext()) {
    const auto match = matches.next();
    shifted += outer.m_text.mid(last, match.capturedStart(2) - last);
    shifted += QString::number(match.captured(2).toInt() + offset);
    last = int(match.capturedEnd(2));
  }
  shifted += outer.m_text.mid(last);
  QString text = m_text;
  // Without the line break, the first outer frame would run on from the last one here.
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  return StackTrace(text + shifted);
}

}  // namespace qv
