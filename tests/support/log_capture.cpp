// Message handler that records warnings for the innermost live capture.
#include "support/log_capture.h"

namespace qv::test {
namespace {
// Top of a stack of captures linked through m_outer; null when none lives.
LogCapture* g_current = nullptr;
}

LogCapture::LogCapture() : m_outer(g_current) {
  g_current = this;
  m_previous = qInstallMessageHandler(&LogCapture::handle);
}

// Captures must end in reverse order of creation, as scoped locals do, or the wrong handler and
// capture are put back.
LogCapture::~LogCapture() {
  qInstallMessageHandler(m_previous);
  g_current = m_outer;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (g_current && type != QtDebugMsg && type != QtInfoMsg)
    g_current->m_warnings << QString::fromUtf8(context.category ? context.category : "default") + QStringLiteral(": ") + message;
  if (g_current && g_current->m_previous) g_current->m_previous(type, context, message);
}

}  // namespace qv::test
