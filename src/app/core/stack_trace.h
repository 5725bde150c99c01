// Trace text for error evidence. C++ has no portable stack traces, so code records its own frames
// (a throw site, the guard that caught it) as lines "#0  Class.method (src/app/x/y.cpp:12:5)".
#pragma once

#include <QString>

#include <source_location>

namespace qv {

class StackTrace {
 public:
  StackTrace() = default;  // no trace
  explicit StackTrace(QString text) : m_text(std::move(text)) {}

  // One frame: the function and place of `where`, the path cut to start at the source tree.
  static StackTrace capture(std::source_location where = std::source_location::current());

  // This trace with the frames of `outer` (a caller further out) after it, renumbered.
  StackTrace followedBy(const StackTrace& outer) const;

  const QString& text() const { return m_text; }
  bool isEmpty() const { return m_text.isEmpty(); }
  bool operator==(const StackTrace&) const = default;

 private:
  QString m_text;
};

// Implemented by exceptions that remember where they were raised; the error mapper prefers that
// trace over nothing and puts it before the frame of the guard that caught them.
class HasStackTrace {
 public:
  virtual ~HasStackTrace() = default;
  virtual StackTrace stackTrace() const = 0;
};

}  // namespace qv
