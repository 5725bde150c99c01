// The details of one tracked keyword as its row stood when opened: the keyword, its ranking,
// popularity and difficulty, and a "Cerrar" button.
#pragma once

#include "entities/research/tracked_keyword_bo.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace qv {

class QvButton;

// "Ranking: …", "Popularidad: …" and "Dificultad: …" (one decimal), "Sin ranking" or "Sin datos"
// where a value is missing.
QStringList keywordDetailLines(const TrackedKeywordBo& keyword);

class KeywordDetailsDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    TrackedKeywordBo keyword;
    std::function<void()> onClose;
  };

  static constexpr int kWidth = 500;

  explicit KeywordDetailsDialog(Params params, QWidget* parent = nullptr);

  QvButton* closeButton() const { return m_close; }

 private:
  QvButton* m_close;
};

}  // namespace qv
