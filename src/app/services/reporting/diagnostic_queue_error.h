// Why the error-report queue refused to take a report; the reporting service maps it to the
// generic failure like any other unexpected exception.
#pragma once

#include <stdexcept>

namespace qv {

class DiagnosticQueueError : public std::logic_error {
 public:
  using std::logic_error::logic_error;

  static DiagnosticQueueError closed() { return DiagnosticQueueError("Diagnostic queue closed"); }
  static DiagnosticQueueError sessionChanged() { return DiagnosticQueueError("Session changed"); }
  static DiagnosticQueueError full() { return DiagnosticQueueError("Diagnostic queue full"); }
  static DiagnosticQueueError notPersisted() { return DiagnosticQueueError("Diagnostic queue could not be persisted"); }
};

}  // namespace qv
