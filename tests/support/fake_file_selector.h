// A scripted file dialog: records each request and answers with the next queued path, nothing
// (a cancelled dialog) or an exception.
#pragma once

#include "core/async_event.h"
#include "platform/file_selector_plugin.h"

#include <deque>
#include <memory>
#include <stdexcept>
#include <variant>

namespace qv::test {

class FakeFileSelector final : public FileSelectorPlugin {
 public:
  struct Thrown {};
  using Answer = std::variant<std::optional<QString>, Thrown>;

  static std::shared_ptr<FakeFileSelector> create() { return std::make_shared<FakeFileSelector>(); }

  // Answers are used in order by every kind of dialog; with none queued a dialog is cancelled.
  void answer(std::optional<QString> path) { m_answers.push_back(std::move(path)); }
  void answerWithException() { m_answers.push_back(Thrown{}); }

  const QList<FileDialogRequest>& openRequests() const { return m_open; }
  const QList<FileDialogRequest>& saveRequests() const { return m_save; }

  QCoro::Task<std::optional<QString>> openFile(FileDialogRequest request) override {
    m_open.append(request);
    co_return next();
  }
  // While set and not yet set off, save dialogs stay open (the user has not answered yet).
  std::shared_ptr<AsyncEvent> saveGate;

  QCoro::Task<std::optional<QString>> saveFile(FileDialogRequest request) override {
    m_save.append(request);
    if (const auto gate = saveGate) co_await gate->wait();
    co_return next();
  }
  QCoro::Task<std::optional<QString>> pickDirectory(FileDialogRequest) override { co_return next(); }

 private:
  std::optional<QString> next() {
    if (m_answers.empty()) return std::nullopt;
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    if (std::holds_alternative<Thrown>(answer)) throw std::runtime_error("file dialog failed");
    return std::get<std::optional<QString>>(answer);
  }

  std::deque<Answer> m_answers;
  QList<FileDialogRequest> m_open;
  QList<FileDialogRequest> m_save;
};

}  // namespace qv::test
