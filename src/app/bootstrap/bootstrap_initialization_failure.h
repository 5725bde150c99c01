// The failure of one start-up stage, raised in place of whatever the stage threw and carrying
// that error's trace, so the report points at the real cause.
#pragma once

#include "bootstrap/bootstrap_state.h"
#include "core/stack_trace.h"

#include <exception>
#include <string>

namespace qv {

class BootstrapInitializationFailure : public std::exception, public HasStackTrace {
 public:
  BootstrapInitializationFailure(BootstrapFailureStage stage, StackTrace stackTrace);

  BootstrapFailureStage stage() const { return m_stage; }
  StackTrace stackTrace() const override { return m_stackTrace; }
  // "bootstrap_initialization_failure:" and the stage's name.
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  BootstrapFailureStage m_stage;
  StackTrace m_stackTrace;
  std::string m_what;
};

}  // namespace qv
