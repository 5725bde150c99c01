// Paints line-edit hints in the theme's hint style over Qt's own hint, which is made transparent.
#include "views/components/qv_input_hint.h"

#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <array>

namespace qv {

namespace {

// QLineEdit keeps its text this far inside its contents rectangle.
constexpr int kLineEditHorizontalMargin = 2;
constexpr int kLineEditVerticalMargin = 1;

constexpr std::array kColorGroups{QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// The hint painter of one line edit, living as its child and watching it as an event filter.
// While the field writes in another size than the hint's, Qt's hint is transparent and this one
// is painted after the field, where Qt places its own.
class HintPainter final : public QObject {
 public:
  explicit HintPainter(QLineEdit* edit) : QObject(edit), m_edit(edit) {
    for (const auto group : kColorGroups) {
      m_qtHintColours[group] = edit->palette().color(group, QPalette::PlaceholderText);
    }
    edit->installEventFilter(this);
    follow();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_edit) return false;
    switch (event->type()) {
      case QEvent::FontChange:
        follow();
        return false;
      case QEvent::PaletteChange:
        // Whoever sets the field's palette brings Qt's hint colour back.
        if (m_active) hideQtHint();
        return false;
      case QEvent::Paint:
        if (!m_active) return false;
        // The field paints first (its other filters included, which run before this one as it
        // was installed last), then the hint goes on top.
        static_cast<QObject*>(m_edit)->event(event);
        paintHint();
        return true;
      default:
        return false;
    }
  }

 private:
  void follow() {
    const bool active = QFontInfo(m_edit->font()).pixelSize() != tokens::bodySmall.size;
    if (active == m_active) return;
    m_active = active;
    if (active) {
      hideQtHint();
    } else {
      restoreQtHint();
    }
    m_edit->update();
  }

  void hideQtHint() {
    QPalette palette = m_edit->palette();
    if (palette.color(QPalette::Active, QPalette::PlaceholderText).alpha() == 0) return;
    for (const auto group : kColorGroups) {
      m_qtHintColours[group] = palette.color(group, QPalette::PlaceholderText);
      palette.setColor(group, QPalette::PlaceholderText, Qt::transparent);
    }
    m_edit->setPalette(palette);
  }

  void restoreQtHint() {
    QPalette palette = m_edit->palette();
    for (const auto group : kColorGroups) palette.setColor(group, QPalette::PlaceholderText, m_qtHintColours[group]);
    m_edit->setPalette(palette);
  }

  // Where and when QLineEdit paints its placeholder, with the hint's font in place of the field's.
  void paintHint() {
    const QString hint = m_edit->placeholderText();
    if (hint.isEmpty() || !m_edit->text().isEmpty()) return;
    const Qt::Alignment alignment = m_edit->alignment();
    // Qt leaves a centred hint out while the field has the focus.
    if ((alignment & Qt::AlignHCenter) && m_edit->hasFocus()) return;

    QStyleOptionFrame option;
    option.initFrom(m_edit);
    option.rect = m_edit->contentsRect();
    option.lineWidth =
        m_edit->hasFrame() ? m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (m_edit->isReadOnly()) option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    const QRect contents = m_edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, m_edit)
                               .marginsRemoved(m_edit->textMargins());

    const QFont font = QvTheme::font(tokens::bodySmall);
    const QFontMetrics metrics(font);
    const int lineHeight = std::max(metrics.boundingRect(hint).height(), metrics.height());
    int top = contents.y() + (contents.height() - lineHeight + 1) / 2;
    if (alignment & Qt::AlignTop) top = contents.y() + kLineEditVerticalMargin;
    if (alignment & Qt::AlignBottom) top = contents.y() + contents.height() - lineHeight - kLineEditVerticalMargin;
    const QRect line(contents.x() + kLineEditHorizontalMargin, top,
                     contents.width() - 2 * kLineEditHorizontalMargin, lineHeight);

    const Qt::LayoutDirection direction = hint.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    QPainter painter(m_edit);
    painter.setClipRect(contents);
    painter.setFont(font);
    // The theme's hint colour: a style sheet that colours the field's text also recolours Qt's
    // placeholder with that text at half strength.
    painter.setPen(QApplication::palette(m_edit).color(m_edit->palette().currentColorGroup(), QPalette::PlaceholderText));
    painter.setLayoutDirection(direction);
    painter.drawText(line, QStyle::visualAlignment(direction, alignment),
                     metrics.elidedText(hint, Qt::ElideRight, line.width()));
  }

  QLineEdit* m_edit;
  bool m_active = false;
  std::array<QColor, QPalette::NColorGroups> m_qtHintColours{};
};

// Hands every line edit a hint painter when it is first polished, once its style sheet has set
// its font.
class InputHints final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Polish) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || edit->property(kPainted).toBool()) return false;
    edit->setProperty(kPainted, true);
    new HintPainter(edit);
    return false;
  }

 private:
  static constexpr const char* kPainted = "qvInputHint";
};

}  // namespace

void installQvInputHints(QApplication& app) {
  static QPointer<InputHints> installed;
  if (installed && installed->parent() == &app) return;
  installed = new InputHints(&app);
  app.installEventFilter(installed);
}

}  // namespace qv
