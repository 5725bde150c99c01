// Toolbar texts and states of the PDF viewer.
#include "views/academy/academy_pdf_view_labels.h"

namespace qv {

// Turns the viewer's status, page and match positions into toolbar texts and button states, with
// functions that keep nothing between calls.
QString academyPdfPageIndicator(AcademyPdfStatus status, int currentPage, int pageCount) {
  switch (status) {
    case AcademyPdfStatus::loading:
      return QStringLiteral("Cargando PDF");
    case AcademyPdfStatus::failed:
      return {};
    case AcademyPdfStatus::ready:
      break;
  }
  return QStringLiteral("%1 / %2").arg(currentPage > 0 ? currentPage : 1).arg(pageCount);
}

std::optional<QString> academyPdfMatchCounter(int matchCount, int currentMatch) {
  if (matchCount <= 0) return std::nullopt;
  // The match index is 0-based: index 2 of 7 reads "3/7", and -1 reads "0/7".
  return QStringLiteral("%1/%2").arg(currentMatch >= 0 ? currentMatch + 1 : 0).arg(matchCount);
}

// Going back needs a current match; going forward does not.
bool academyPdfPreviousMatchEnabled(int matchCount, int currentMatch) { return matchCount > 0 && currentMatch >= 0; }

bool academyPdfNextMatchEnabled(int matchCount) { return matchCount > 0; }

QString academyPdfLinkQuestion(const QUrl& url) {
  return QStringLiteral("¿Quieres abrir ") + url.host() + QStringLiteral("?");
}

}  // namespace qv
