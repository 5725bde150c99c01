// Shows one academy PDF from bytes in memory: a toolbar with page moves, zoom, fit-to-page and a
// debounced text search, the page column beneath, and links that open only once confirmed.
#pragma once

#include "core/task.h"
#include "services/academy/pdf_link_reader.h"
#include "views/academy/academy_pdf_view_labels.h"
#include "views/components/qv_icon.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QLabel;
class QPdfDocument;
class QStackedWidget;

namespace qv {

class PdfPagesView;
class PdfTextSearcher;
class QvActivityIndicator;
class QvIconButton;
class QvModalPresenter;
class QvSearchField;

class AcademyPdfView final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QByteArray bytes;
    int initialPage = 1;                        // 1-based
    std::function<void(int page)> onPage = {};  // each later page change, 1-based
    std::function<void(const QUrl& url)> onLink = {};  // each link the user confirmed
  };

  static constexpr int kSearchWidth = 180;
  static constexpr int kSearchMaxLength = 120;
  static constexpr std::chrono::milliseconds kSearchDelay{500};
  static constexpr int kToolbarSpacing = 4;

  explicit AcademyPdfView(Params params, QWidget* parent = nullptr);
  ~AcademyPdfView() override;

  AcademyPdfStatus status() const { return m_status; }
  // 1-based; 0 while the document is not ready.
  int currentPage() const;
  int pageCount() const;
  PdfPagesView* pages() const { return m_pages; }
  PdfTextSearcher* searcher() const { return m_searcher; }

 Q_SIGNALS:
  void statusChanged(AcademyPdfStatus status);

 private:
  Task<void> open();
  void documentStatusChanged();
  void setStatus(AcademyPdfStatus status);
  void pageChanged(int page);
  void refreshToolbar();
  void movePage(int delta);
  void confirmLink(const QUrl& url);
  QvIconButton* addButton(const char* name, QvIcon icon, const QString& tooltip, std::function<void()> onPressed);

  Params m_params;
  AcademyPdfStatus m_status = AcademyPdfStatus::loading;
  QPdfDocument* m_document;
  std::vector<PdfLinkArea> m_links;

  QWidget* m_toolbar;
  QLabel* m_pageIndicator;
  QvSearchField* m_search;
  QvActivityIndicator* m_searchSpinner;
  QLabel* m_matchCounter;
  QvIconButton* m_previousMatch;
  QvIconButton* m_nextMatch;
  QStackedWidget* m_body;
  PdfPagesView* m_pages;
  QLabel* m_unreadable;
  PdfTextSearcher* m_searcher;
  QPointer<QvModalPresenter> m_linkConfirmation;
};

}  // namespace qv
