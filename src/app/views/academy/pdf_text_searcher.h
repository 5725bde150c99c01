// Text search over one PDF document: QtPdf's search model driven page by page in document order,
// so match indices never shift, with the current match and whether the search still runs.
#pragma once

#include <QList>
#include <QObject>
#include <QPdfLink>
#include <QPointer>
#include <QTimer>

class QPdfDocument;
class QPdfSearchModel;

namespace qv {

class PdfTextSearcher final : public QObject {
  Q_OBJECT

 public:
  explicit PdfTextSearcher(QPdfDocument* document, QObject* parent = nullptr);
  ~PdfTextSearcher() override;

  // The pattern of the search in force ("" when none).
  const QString& pattern() const { return m_pattern; }
  // Replaces the search in force, case-insensitively; "" clears the matches. The same pattern
  // again changes nothing. The first match found becomes the current one. A pattern given
  // before the document is ready is searched once it is.
  void start(const QString& pattern);

  bool isRunning() const { return m_running; }
  int matchCount() const;
  // -1 while no match is current.
  int currentIndex() const { return m_current; }
  QPdfLink currentMatch() const;
  // The matches found so far on a 0-based page (none on pages the search has not reached).
  QList<QPdfLink> matchesOnPage(int page) const;

  // Forward and back through the matches, wrapping at either end.
  void next();
  void previous();

 Q_SIGNALS:
  // Any change of the running flag, the matches or the current match.
  void changed();
  // The current match moved; the view brings it into sight.
  void currentMatchMoved(const QPdfLink& match);

 private:
  void search();
  void step();
  void setCurrent(int index);

  QPointer<QPdfDocument> m_document;
  QPdfSearchModel* m_model = nullptr;  // made on the first search
  QString m_pattern;
  int m_nextPage = 0;  // pages below this one have been searched
  int m_current = -1;
  bool m_running = false;
  QTimer m_steps;
};

}  // namespace qv
