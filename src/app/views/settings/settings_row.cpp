// Layout of the settings rows and painting of their card.
#include "views/settings/settings_row.h"

#include "views/components/qv_divider.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qv {

namespace {

// Lays out each row as an optional leading widget, the title over its subtitle, and an optional
// trailing control, and stacks such rows in a card that paints its own background. The text column
// is the one item with stretch, so it takes the spare width and pushes the control to the right
// edge. Later text changes go through setters that leave an unchanged label alone, and the
// subtitle's visibility follows from whether its text is empty.
constexpr int kSettingsRowGap = 16;
constexpr int kSettingsRowVerticalPadding = 14;
constexpr int kSettingsCardPadding = 20;
constexpr tokens::TextStyle kSettingsRowTitle{14, 600, 20, tokens::text};
constexpr tokens::TextStyle kSettingsRowSubtitle{12, 400, 18, tokens::secondaryText};

}  // namespace

SettingsRow::SettingsRow(Params params, QWidget* parent)
    : QWidget(parent),
      m_title(createQvTextLabel(kSettingsRowTitle, params.title, this)),
      m_subtitle(createQvTextLabel(kSettingsRowSubtitle, this)),
      m_trailing(params.trailing) {
  // Qt passes the disabled state on to child widgets, including those the layout adopts below, so
  // the trailing control is disabled with its row.
  setEnabled(params.enabled);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, kSettingsRowVerticalPadding, 0, kSettingsRowVerticalPadding);
  row->setSpacing(kSettingsRowGap);
  if (params.leading) row->addWidget(params.leading, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  m_subtitle->setWordWrap(true);
  texts->addWidget(m_title);
  texts->addWidget(m_subtitle);
  row->addLayout(texts, 1);
  if (m_trailing) row->addWidget(m_trailing, 0, Qt::AlignVCenter | Qt::AlignRight);
  // Goes through the setter so that a row built without a subtitle starts with that label hidden.
  setSubtitle(params.subtitle);
}

void SettingsRow::setTitle(const QString& title) {
  if (m_title->text() != title) m_title->setText(title);
}

void SettingsRow::setSubtitle(const std::optional<QString>& subtitle) {
  const QString text = subtitle.value_or(QString());
  if (m_subtitle->text() != text) m_subtitle->setText(text);
  m_subtitle->setVisible(!text.isEmpty());
}

QString SettingsRow::title() const { return m_title->text(); }

// Asks about visibility relative to the row, so the answer is right before the row is on screen,
// when isVisible() would still be false.
QString SettingsRow::subtitle() const { return m_subtitle->isVisibleTo(this) ? m_subtitle->text() : QString(); }

SettingsCard::SettingsCard(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSettingsCardPadding, 4, kSettingsCardPadding, 4);
  column->setSpacing(0);
}

void SettingsCard::addRow(QWidget* row, Qt::Alignment alignment) {
  // The cast holds because the constructor installs a QVBoxLayout; the plain QLayout interface
  // takes no alignment.
  static_cast<QBoxLayout*>(layout())->addWidget(row, 0, alignment);
}

void SettingsCard::addDivider() { layout()->addWidget(new QvDivider({}, this)); }

void SettingsCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A line of width 1 centred on this rect stays inside the widget: a card 100 wide gets edges at
  // 0.5 and 99.5.
  paintQvRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tokens::radiusLarge, tokens::white,
                    tokens::border, 1);
}

}  // namespace qv
