// Opening the bytes (checked first, links read on a worker, the document loaded from a buffer),
// the toolbar's actions and states, the search wait and the link confirmation.
#include "views/academy/academy_pdf_view.h"

#include "views/academy/academy_pdf_module.h"
#include "views/academy/external_link_confirmation_dialog.h"
#include "views/academy/pdf_pages_view.h"
#include "views/academy/pdf_text_searcher.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_search_field.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace qv {

namespace {

const QString kUnreadable = QStringLiteral("No se pudo abrir el PDF. Vuelve a seleccionar la clase.");
constexpr int kSpinnerDiameter = 16;
constexpr int kLoadingDiameter = 32;

// Whether the bytes can be a whole PDF: its header near the start (where readers look for it) and
// an end-of-file marker after it. Bytes that cannot are never handed to the PDF library: QtPdf 6.4
// keeps part of every document it failed to open until the process ends, so an HTML error page or
// a cut-off download must not reach it.
bool academyPdfLooksWhole(const QByteArray& bytes) {
  constexpr qsizetype kHeaderWindow = 1024;
  const qsizetype header = bytes.left(kHeaderWindow).indexOf("%PDF-");
  return header >= 0 && bytes.lastIndexOf("%%EOF") > header;
}

// The toolbar's buttons: small ghost icons whose tooltips are their names.
QvIconButton::Params academyPdfViewButtonParams(QvIcon icon, const QString& tooltip, std::function<void()> onPressed, bool enabled) {
  return {.icon = icon, .tooltip = tooltip, .onPressed = std::move(onPressed), .size = QvButtonSize::small, .enabled = enabled};
}

}  // namespace

AcademyPdfView::AcademyPdfView(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_document(new QPdfDocument(this)) {
  m_toolbar = new QWidget(this);
  m_toolbar->setObjectName(QStringLiteral("pdf-toolbar"));
  auto* tools = new QvWrapLayout(kToolbarSpacing, m_toolbar);

  tools->addWidget(addButton("pdf-previous-page", QvIcon::chevronLeft, QStringLiteral("Página anterior"),
                             [this] { movePage(-1); }));
  m_pageIndicator = createQvTextLabel(tokens::labelLarge, m_toolbar);
  m_pageIndicator->setObjectName(QStringLiteral("pdf-page-indicator"));
  m_pageIndicator->setAlignment(Qt::AlignCenter);
  // As wide as its longest usual text, so the buttons after it stay put as the page changes.
  m_pageIndicator->setMinimumWidth(m_pageIndicator->fontMetrics().horizontalAdvance(QStringLiteral("Cargando PDF")));
  tools->addWidget(m_pageIndicator);
  tools->addWidget(addButton("pdf-next-page", QvIcon::chevronRight, QStringLiteral("Página siguiente"),
                             [this] { movePage(+1); }));
  tools->addWidget(addButton("pdf-zoom-out", QvIcon::zoomOut, QStringLiteral("Reducir zoom"), [this] {
    if (m_status == AcademyPdfStatus::ready) m_pages->zoomOut();
  }));
  tools->addWidget(addButton("pdf-zoom-in", QvIcon::zoomIn, QStringLiteral("Aumentar zoom"), [this] {
    if (m_status == AcademyPdfStatus::ready) m_pages->zoomIn();
  }));
  tools->addWidget(addButton("pdf-fit-page", QvIcon::fitScreen, QStringLiteral("Ajustar página"), [this] {
    if (m_status == AcademyPdfStatus::ready) m_pages->fitPage();
  }));

  m_search = new QvSearchField({.value = {},
                                .hint = QStringLiteral("Buscar en el PDF"),
                                .shortcutLabel = {},
                                .debounce = kSearchDelay,
                                .onChanged = [this](const QString& text) { m_searcher->start(text); }},
                               m_toolbar);
  m_search->setObjectName(QStringLiteral("pdf-search"));
  m_search->setFixedWidth(kSearchWidth);
  m_search->lineEdit()->setMaxLength(kSearchMaxLength);
  tools->addWidget(m_search);
  m_searchSpinner = new QvActivityIndicator(kSpinnerDiameter, 0, m_toolbar);
  m_searchSpinner->setObjectName(QStringLiteral("pdf-search-spinner"));
  tools->addWidget(m_searchSpinner);
  m_matchCounter = createQvTextLabel(tokens::bodySmall, m_toolbar);
  m_matchCounter->setObjectName(QStringLiteral("pdf-match-counter"));
  tools->addWidget(m_matchCounter);
  m_previousMatch = addButton("pdf-previous-match", QvIcon::arrowUp, QStringLiteral("Coincidencia anterior"),
                              [this] { m_searcher->previous(); });
  tools->addWidget(m_previousMatch);
  m_nextMatch = addButton("pdf-next-match", QvIcon::arrowDown, QStringLiteral("Coincidencia siguiente"),
                          [this] { m_searcher->next(); });
  tools->addWidget(m_nextMatch);

  m_body = new QStackedWidget(this);
  auto* loading = new QWidget(m_body);
  auto* loadingColumn = new QVBoxLayout(loading);
  loadingColumn->addWidget(new QvActivityIndicator(kLoadingDiameter, 0, loading), 0, Qt::AlignCenter);
  m_body->addWidget(loading);
  m_pages = new PdfPagesView(m_body);
  m_pages->setObjectName(QStringLiteral("pdf-pages"));
  m_body->addWidget(m_pages);
  m_unreadable = createQvTextLabel(tokens::bodyMedium, tokens::secondaryText, m_body);
  m_unreadable->setObjectName(QStringLiteral("pdf-unreadable"));
  m_unreadable->setAlignment(Qt::AlignCenter);
  m_unreadable->setWordWrap(true);
  m_unreadable->setText(kUnreadable);
  m_body->addWidget(m_unreadable);

  m_searcher = new PdfTextSearcher(m_document, this);
  m_pages->setSearcher(m_searcher);
  connect(m_searcher, &PdfTextSearcher::changed, this, &AcademyPdfView::refreshToolbar);
  connect(m_pages, &PdfPagesView::currentPageChanged, this, &AcademyPdfView::pageChanged);
  connect(m_pages, &PdfPagesView::linkActivated, this, &AcademyPdfView::confirmLink);
  connect(m_document, &QPdfDocument::statusChanged, this, &AcademyPdfView::documentStatusChanged);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(m_toolbar);
  column->addWidget(m_body, 1);
  refreshToolbar();
  // From the next turn of the event loop, so the window shows "Cargando PDF" first even when
  // the bytes open at once; a viewer gone by then opens nothing.
  QMetaObject::invokeMethod(this, [this] { detach(open()); }, Qt::QueuedConnection);
}

AcademyPdfView::~AcademyPdfView() {
  // A confirmation still open belongs to this document: it goes without handing anything on.
  if (m_linkConfirmation) m_linkConfirmation->closeModal();
  // Both read the document, so they go first; the document's last signals reach no one.
  delete m_searcher;
  delete m_pages;
  m_document->disconnect(this);
  delete m_document;
}

QvIconButton* AcademyPdfView::addButton(const char* name, QvIcon icon, const QString& tooltip,
                                        std::function<void()> onPressed) {
  auto* button = new QvIconButton(academyPdfViewButtonParams(icon, tooltip, std::move(onPressed), true), m_toolbar);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

int AcademyPdfView::currentPage() const {
  return m_status == AcademyPdfStatus::ready ? std::max(0, m_pages->currentPage()) + 1 : 0;
}

int AcademyPdfView::pageCount() const { return m_status == AcademyPdfStatus::ready ? m_pages->pageCount() : 0; }

Task<void> AcademyPdfView::open() {
  if (!academyPdfLooksWhole(m_params.bytes)) {
    m_body->setCurrentWidget(m_unreadable);
    setStatus(AcademyPdfStatus::failed);
    co_return;
  }
  const QPointer<AcademyPdfView> self(this);
  // The links come from a parser of our own; it runs beside the window, on its own copy.
  QFuture<std::vector<PdfLinkArea>> reading = QtConcurrent::run(&readPdfLinks, m_params.bytes);
  std::vector<PdfLinkArea> links = co_await reading;
  if (!self) co_return;
  m_links = std::move(links);
  // The document reads its bytes from the buffer as it needs them; the buffer goes with it.
  auto* buffer = new QBuffer(m_document);
  buffer->setObjectName(QStringLiteral("academy.pdf"));
  buffer->setData(m_params.bytes);
  buffer->open(QIODevice::ReadOnly);
  m_document->load(buffer);
  // Bytes in memory may be opened before load() returns, without a later signal.
  documentStatusChanged();
}

void AcademyPdfView::documentStatusChanged() {
  if (m_status != AcademyPdfStatus::loading) return;
  switch (m_document->status()) {
    case QPdfDocument::Status::Ready:
      if (m_document->pageCount() < 1) {
        m_body->setCurrentWidget(m_unreadable);
        setStatus(AcademyPdfStatus::failed);
        return;
      }
      m_pages->setDocument(m_document, std::move(m_links), m_params.initialPage - 1);
      m_body->setCurrentWidget(m_pages);
      setStatus(AcademyPdfStatus::ready);
      return;
    case QPdfDocument::Status::Error:
      m_body->setCurrentWidget(m_unreadable);
      setStatus(AcademyPdfStatus::failed);
      return;
    default:
      return;
  }
}

void AcademyPdfView::setStatus(AcademyPdfStatus status) {
  m_status = status;
  refreshToolbar();
  Q_EMIT statusChanged(status);
}

void AcademyPdfView::pageChanged(int page) {
  refreshToolbar();
  // A copy: the owner may replace this viewer from its callback.
  if (const auto onPage = m_params.onPage) onPage(page + 1);
}

void AcademyPdfView::movePage(int delta) {
  if (m_status != AcademyPdfStatus::ready) return;
  const int current = std::max(0, m_pages->currentPage());
  m_pages->goToPage(std::clamp(current + delta, 0, m_pages->pageCount() - 1));
}

void AcademyPdfView::refreshToolbar() {
  m_pageIndicator->setText(academyPdfPageIndicator(m_status, currentPage(), pageCount()));
  const int matches = m_searcher->matchCount();
  const int current = m_searcher->currentIndex();
  m_searchSpinner->setVisible(m_searcher->isRunning());
  const std::optional<QString> counter = academyPdfMatchCounter(matches, current);
  m_matchCounter->setVisible(counter.has_value());
  m_matchCounter->setText(counter.value_or(QString()));
  m_previousMatch->setParams(academyPdfViewButtonParams(QvIcon::arrowUp, QStringLiteral("Coincidencia anterior"),
                                          [this] { m_searcher->previous(); },
                                          academyPdfPreviousMatchEnabled(matches, current)));
  m_nextMatch->setParams(academyPdfViewButtonParams(QvIcon::arrowDown, QStringLiteral("Coincidencia siguiente"),
                                      [this] { m_searcher->next(); }, academyPdfNextMatchEnabled(matches)));
}

void AcademyPdfView::confirmLink(const QUrl& url) {
  // One question at a time; a closed one lingers until the event loop deletes it.
  if (m_linkConfirmation && !m_linkConfirmation->isClosed()) return;
  const QPointer<AcademyPdfView> self(this);
  m_linkConfirmation = ExternalLinkConfirmationDialog::present(this, url, [self, url](bool open) {
    // Dropped when the viewer went while the question was open.
    if (!open || !self) return;
    if (const auto onLink = self->m_params.onLink) onLink(url);
  });
}

}  // namespace qv

extern "C" Q_DECL_EXPORT QWidget* quorvanta_create_academy_pdf_view(qv::AcademyPdfView::Params* params,
                                                                    QWidget* parent) {
  return new qv::AcademyPdfView(std::move(*params), parent);
}
