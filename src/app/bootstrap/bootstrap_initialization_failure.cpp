// The start-up stage failure and its text form.
#include "bootstrap/bootstrap_initialization_failure.h"

namespace qv {

BootstrapInitializationFailure::BootstrapInitializationFailure(BootstrapFailureStage stage, StackTrace stackTrace)
    : m_stage(stage),
      m_stackTrace(std::move(stackTrace)),
      m_what("bootstrap_initialization_failure:" + valueName(stage).toStdString()) {}

}  // namespace qv
