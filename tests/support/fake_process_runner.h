// A process runner that launches nothing: it records the calls and answers a set outcome.
#pragma once

#include "services/files/process_runner.h"

#include <QList>

#include <memory>
#include <utility>

namespace qv::test {

class FakeProcessRunner final : public ProcessRunner {
 public:
  struct Call {
    QString program;
    QStringList arguments;
  };

  static std::shared_ptr<FakeProcessRunner> create() { return std::make_shared<FakeProcessRunner>(); }

  void setOutcome(ProcessOutcome outcome) { m_outcome = outcome; }
  const QList<Call>& calls() const { return m_calls; }

  Task<ProcessOutcome> run(QString program, QStringList arguments) override {
    m_calls.append(Call{std::move(program), std::move(arguments)});
    co_return std::as_const(m_outcome);  // QCoro would move out of the member
  }

 private:
  ProcessOutcome m_outcome{.started = true, .exitCode = 0};
  QList<Call> m_calls;
};

}  // namespace qv::test
