// What the PDF viewer's toolbar shows, derived from the document's and the search's state.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace qv {

enum class AcademyPdfStatus { loading, ready, failed };

// "Cargando PDF" until the document is ready, then "current / count" (the current page counting
// as 1 while there is none); nothing once the document turned out unreadable.
QString academyPdfPageIndicator(AcademyPdfStatus status, int currentPage, int pageCount);
// "position/count" while there are matches, the position 0 while none is current.
std::optional<QString> academyPdfMatchCounter(int matchCount, int currentMatch);
bool academyPdfPreviousMatchEnabled(int matchCount, int currentMatch);
bool academyPdfNextMatchEnabled(int matchCount);
// The host of a link, as the confirmation names it.
QString academyPdfLinkQuestion(const QUrl& url);

}  // namespace qv
