// The card every floating component is drawn on (toasts, modal frames, context menus, popovers,
// bottom sheets): white, an optional 1 px border, rounded corners, one content widget inside
// the card's insets, and an optional height limit at which the content shrinks instead.
#pragma once

#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_tokens.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace qv {

class QvOverlayCard : public QWidget {
  Q_OBJECT

 public:
  struct Style {
    QColor border = tokens::transparent;  // a 1 px line inside the edge unless transparent
    qreal radius;
    bool squareBottom = false;  // only the two top corners rounded
    QMargins insets;            // between the border and the content
    tokens::Shadow shadow;
  };

  const Style& cardStyle() const { return m_style; }
  // The shadow and outline to add the card to the overlay layer with; the caller adds its own
  // press handling.
  QvOverlayLayer::EntryOptions entryOptions() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  // The content's height at that width with the card's chrome, held to the height limit.
  int heightForWidth(int width) const override;

  // The height `widget` asks for at `width`, whether or not it trades height for width.
  static int preferredHeight(const QWidget* widget, int width);

 protected:
  QvOverlayCard(Style style, int preferredWidth, QWidget* parent);

  void setCardStyle(Style style);
  void setPreferredWidth(int width);
  int preferredWidth() const { return m_preferredWidth; }
  // Also the card's maximum height; none lets it grow with its content.
  void setHeightLimit(std::optional<int> limit);
  // Takes `content` as the card's child and deletes the one before (unless it is the same).
  void setContent(QWidget* content);
  QWidget* content() const { return m_content; }
  QRect contentRect() const;

  // The content's natural height at the width it gets; the card adds border and insets.
  virtual int contentHeightFor(int contentWidth) const;
  // The content asked for a new size; by default the card asks its parent's layout again.
  virtual void contentHintChanged();

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeContent();
  int chromeWidth() const;
  int chromeHeight() const;

  Style m_style;
  int m_preferredWidth;
  std::optional<int> m_heightLimit;
  QPointer<QWidget> m_content;
};

}  // namespace qv
