// Collects the warnings Qt logging receives while it lives, so tests can check that a problem
// was reported.
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace qv::test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Warnings and worse, as "<category>: <message>".
  const QStringList& warnings() const { return m_warnings; }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

  QStringList m_warnings;
  QtMessageHandler m_previous = nullptr;
  LogCapture* m_outer = nullptr;
};

}  // namespace qv::test
