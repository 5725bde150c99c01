/*
 * Turns one tracked keyword into three lines of text and stacks them under the keyword as title,
 * with a close button at the foot. The constructor asks keywordDetailLines() for the lines and
 * makes one label for each, once; nothing renders again, so a later change of the keyword needs a
 * new dialog.
 */
#include "views/home/keyword_details_dialog.h"

#include "views/components/qv_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv {

QStringList keywordDetailLines(const TrackedKeywordBo& keyword) {
  const QString noData = QStringLiteral("Sin datos");
  // Rank 3, no popularity and difficulty 41 give "Ranking: 3", "Popularidad: Sin datos" and
  // "Dificultad: 41.0".
  return {QStringLiteral("Ranking: ") + (keyword.rank ? QString::number(*keyword.rank) : QStringLiteral("Sin ranking")),
          QStringLiteral("Popularidad: ") + (keyword.popularity ? QString::number(*keyword.popularity) : noData),
          QStringLiteral("Dificultad: ") + (keyword.difficulty ? QString::number(*keyword.difficulty, 'f', 1) : noData)};
}

KeywordDetailsDialog::KeywordDetailsDialog(Params params, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("keywordDetailsDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  QLabel* title = createQvTextLabel(tokens::headlineMedium, params.keyword.keyword, this);
  title->setObjectName(QStringLiteral("keywordDetailsTitle"));
  title->setWordWrap(true);
  column->addWidget(title);
  for (const QString& line : keywordDetailLines(params.keyword)) {
    QLabel* label = createQvTextLabel(tokens::bodyMedium, line, this);
    label->setObjectName(QStringLiteral("keywordDetailsLine"));
    column->addWidget(label);
  }

  column->addSpacing(8);
  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  // m_close has no initializer in the class, so closeButton() relies on this assignment.
  m_close = createQvCloseButton(params.onClose, this);
  m_close->setObjectName(QStringLiteral("keywordDetailsClose"));
  actions->addWidget(m_close);
  column->addLayout(actions);
}

}  // namespace qv
