// Wording and colour of the rank change.
#include "views/components/rank_change_label.h"

#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

namespace qv {

namespace {

// Turns an optional rank change into a label's text, font weight, colour, tooltip and accessible
// name. The static functions map a change to these values without keeping state, and apply()
// writes the results to the widget, from the constructor and from setChange() when the value
// differs.
constexpr tokens::TextStyle kRankChangeLabelStyle{12, 400, 18, tokens::secondaryText};

}  // namespace

RankChangeLabel::RankChangeLabel(std::optional<int> change, QWidget* parent) : QLabel(parent), m_change(change) {
  setTextFormat(Qt::PlainText);
  apply();
}

void RankChangeLabel::setChange(std::optional<int> change) {
  if (change == m_change) return;
  m_change = change;
  apply();
}

QString RankChangeLabel::textFor(std::optional<int> change) {
  if (!change) return QStringLiteral("—");
  // number() writes the minus itself, so only a gain needs its sign added: 3 gives "+3", -4 gives
  // "-4" and 0 gives "0".
  return *change > 0 ? QStringLiteral("+") + QString::number(*change) : QString::number(*change);
}

QString RankChangeLabel::descriptionFor(std::optional<int> change) {
  if (!change) return {};
  if (*change > 0) return QStringLiteral("Ha ganado ") + QString::number(*change) + QStringLiteral(" posiciones");
  // The count is widened to 64 bits before its sign is flipped, because the lowest int has no
  // positive counterpart among ints.
  if (*change < 0)
    return QStringLiteral("Ha perdido ") + QString::number(-qint64(*change)) + QStringLiteral(" posiciones");
  return QStringLiteral("Sin cambios de posición");
}

QColor RankChangeLabel::colorFor(std::optional<int> change) {
  if (change && *change > 0) return tokens::success;
  if (change && *change < 0) return tokens::danger;
  return tokens::secondaryText;
}

void RankChangeLabel::apply() {
  tokens::TextStyle style = kRankChangeLabelStyle;
  style.weight = boldFor(m_change) ? 700 : 400;
  setFont(QvTheme::font(style));
  // Starts from the palette in force, so only the text colour changes.
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, colorFor(m_change));
  setPalette(palette);
  setText(textFor(m_change));
  const QString description = descriptionFor(m_change);
  setToolTip(description);
  setAccessibleName(description);
}

}  // namespace qv
