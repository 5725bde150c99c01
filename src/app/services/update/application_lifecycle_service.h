// Ending the client's process from inside it; injected so tests can see the request and go on.
#pragma once

namespace qv {

class ApplicationLifecycleService {
 public:
  virtual ~ApplicationLifecycleService() = default;
  // Ends the process at once with `exitCode`, without closing windows or asking the user; only a
  // stand-in for tests returns.
  virtual void exitProcess(int exitCode) = 0;
};

// The real one: flushes the standard streams and ends the process without running destructors.
class ProcessApplicationLifecycleService final : public ApplicationLifecycleService {
 public:
  [[noreturn]] void exitProcess(int exitCode) override;
};

}  // namespace qv
