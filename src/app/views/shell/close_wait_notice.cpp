// Layout of the notice a waiting close shows.
#include "views/shell/close_wait_notice.h"

#include "views/components/qv_progress_bar.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

// Builds a column of a title, a detail text and a running bar, 12 apart and flush with the
// widget's edges. The two labels are the only store of the texts: setReason writes them, and title
// and detail read them back. Both labels wrap, so a long reason makes the notice taller instead of
// wider.
CloseWaitNotice::CloseWaitNotice(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("closeWaitNotice"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  m_title = createQvTextLabel(tokens::headlineMedium, this);
  m_title->setObjectName(QStringLiteral("closeWaitTitle"));
  m_title->setWordWrap(true);
  column->addWidget(m_title);
  m_detail = createQvTextLabel(tokens::bodyMedium, this);
  m_detail->setObjectName(QStringLiteral("closeWaitDetail"));
  m_detail->setWordWrap(true);
  column->addWidget(m_detail);
  // No value: how long the server takes is not known.
  auto* running = new QvProgressBar({}, this);
  running->setObjectName(QStringLiteral("closeWaitProgress"));
  column->addWidget(running);
}

// Replaces both texts at once and leaves the bar alone, so a new reason does not restart it.
void CloseWaitNotice::setReason(const QString& title, const QString& detail) {
  m_title->setText(title);
  m_detail->setText(detail);
}

QString CloseWaitNotice::title() const { return m_title->text(); }

QString CloseWaitNotice::detail() const { return m_detail->text(); }

}  // namespace qv
