// The technical evidence of one failure: type names, HTTP transport facts, timing, and at most 20
// source references and 20 frames of the trace. Error reports send it; it never holds user data.
#pragma once

#include "core/clock.h"
#include "core/diagnostic_context.h"
#include "core/stack_trace.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qv {

struct DiagnosticFrame {
  QString symbol{};  // "PortfolioService.load"
  QString source{};  // "portfolio_service.cpp:42:7"
  bool operator==(const DiagnosticFrame&) const = default;
};

struct ErrorDiagnostics {
  QString exceptionType{};
  std::optional<QString> causeType{};
  std::optional<QString> transportType{};
  std::optional<QString> method{};
  std::optional<int> status{};
  std::optional<QString> requestId{};
  std::optional<Instant> capturedAt{};
  std::optional<std::int64_t> durationMs{};
  QStringList sourceReferences{};
  std::optional<DiagnosticContext> context{};
  QList<DiagnosticFrame> frames{};

  // A copy whose context is the existing one when there is one, else `context`.
  ErrorDiagnostics withContext(const DiagnosticContext& context) const;

  // Places in our own sources (under src/app/) named anywhere in the trace, in order, at most
  // 20, each as "file.cpp:line[:column]".
  static QStringList references(const StackTrace& trace);
  // The trace's frame lines "#n symbol (path/file.cpp:line[:column])" of any source tree, at most
  // 20; lines without a source place do not count.
  static QList<DiagnosticFrame> stackFrames(const StackTrace& trace);

  bool operator==(const ErrorDiagnostics&) const = default;
};

}  // namespace qv
