// One page per turn of the event loop, so a long document keeps the window responsive while the
// matches come in.
#include "views/academy/pdf_text_searcher.h"

#include <QPdfDocument>
#include <QPdfSearchModel>

namespace qv {

PdfTextSearcher::PdfTextSearcher(QPdfDocument* document, QObject* parent) : QObject(parent), m_document(document) {
  m_steps.setInterval(0);
  connect(&m_steps, &QTimer::timeout, this, [this] { step(); });
  connect(document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
    if (status == QPdfDocument::Status::Ready && !m_pattern.isEmpty()) search();
  });
}

PdfTextSearcher::~PdfTextSearcher() = default;

void PdfTextSearcher::start(const QString& pattern) {
  if (pattern == m_pattern) return;
  m_pattern = pattern;
  search();
}

void PdfTextSearcher::search() {
  m_current = -1;
  m_nextPage = 0;
  // The model sizes its results by the page count it sees first, so it waits for the document.
  const bool ready = m_document && m_document->status() == QPdfDocument::Status::Ready;
  if (!m_model && ready && !m_pattern.isEmpty()) {
    m_model = new QPdfSearchModel(this);
    m_model->setDocument(m_document);
  }
  if (m_model) m_model->setSearchString(m_pattern);
  m_running = ready && !m_pattern.isEmpty() && m_document->pageCount() > 0;
  if (m_running) {
    m_steps.start();
  } else {
    m_steps.stop();
  }
  Q_EMIT changed();
}

int PdfTextSearcher::matchCount() const {
  if (!m_model || m_pattern.isEmpty()) return 0;
  return m_model->rowCount(QModelIndex());
}

QPdfLink PdfTextSearcher::currentMatch() const {
  if (!m_model || m_current < 0) return {};
  return m_model->resultAtIndex(m_current);
}

QList<QPdfLink> PdfTextSearcher::matchesOnPage(int page) const {
  if (!m_model || m_pattern.isEmpty() || page >= m_nextPage) return {};
  return m_model->resultsOnPage(page);
}

void PdfTextSearcher::step() {
  if (!m_model || !m_document || m_nextPage >= m_document->pageCount()) {
    m_steps.stop();
    m_running = false;
    Q_EMIT changed();
    return;
  }
  // Searching in page order appends the page's matches after those already found.
  const bool found = !m_model->resultsOnPage(m_nextPage).isEmpty();
  ++m_nextPage;
  if (m_nextPage >= m_document->pageCount()) {
    m_steps.stop();
    m_running = false;
  }
  if (found && m_current < 0) {
    setCurrent(0);
    return;
  }
  if (found || !m_running) Q_EMIT changed();
}

void PdfTextSearcher::next() {
  const int count = matchCount();
  if (count == 0) return;
  setCurrent(m_current < 0 ? 0 : (m_current + 1) % count);
}

void PdfTextSearcher::previous() {
  const int count = matchCount();
  if (count == 0 || m_current < 0) return;
  setCurrent((m_current - 1 + count) % count);
}

void PdfTextSearcher::setCurrent(int index) {
  m_current = index;
  const QPdfLink match = currentMatch();
  const QPointer<PdfTextSearcher> self(this);
  Q_EMIT changed();
  if (self && match.isValid()) Q_EMIT currentMatchMoved(match);
}

}  // namespace qv
