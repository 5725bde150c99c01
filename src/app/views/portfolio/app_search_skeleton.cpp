// Drawing of the app search's skeleton rows and message.
#include "views/portfolio/app_search_skeleton.h"

#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_shimmer.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Draws what the app search shows in place of results: grey rows under a spinner, or an icon with
// a text. The rows are painted directly, without child widgets, and work out their blocks from the
// current size at each paint; one shimmer wraps them all. The message keeps one icon widget and
// one label for its whole life, and setParams() passes new values into them.
constexpr int kSkeletonRowHeight = 72;
constexpr int kSkeletonArtwork = 48;
constexpr int kSkeletonBarHeight = 12;
constexpr int kSkeletonButtonWidth = 64;
constexpr int kSkeletonButtonHeight = 30;
const QColor kSkeletonFill(0xE9, 0xEC, 0xF2);

// One grey row: the artwork block, two bars (the second 60 % as wide), the button block.
class AppSearchSkeletonRow final : public QWidget {
 public:
  // The fixed 72 leaves 12 above and below the 48 high artwork block.
  explicit AppSearchSkeletonRow(QWidget* parent) : QWidget(parent) { setFixedHeight(kSkeletonRowHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The row's height is fixed, so this is 36, and the blocks are laid out around it.
    const qreal middle = height() / 2.0;
    paintQvRoundedBox(painter, QRectF(0, middle - kSkeletonArtwork / 2.0, kSkeletonArtwork, kSkeletonArtwork),
                      tokens::radiusLarge, kSkeletonFill);
    const qreal barsLeft = kSkeletonArtwork + 16;
    // A row 600 wide has bars from 64 to 512, then a gap of 24 before the button block at 536.
    // Rows narrower than 152 get a width of 0 instead of a negative one.
    const qreal barsWidth = std::max<qreal>(0, width() - barsLeft - kSkeletonButtonWidth - 24);
    // The first bar spans 20 to 32 and the second 40 to 52, which leaves 8 between them; a radius
    // of half the height makes the ends round.
    paintQvRoundedBox(painter, QRectF(barsLeft, middle - kSkeletonBarHeight - 4, barsWidth, kSkeletonBarHeight),
                      kSkeletonBarHeight / 2.0, kSkeletonFill);
    paintQvRoundedBox(painter, QRectF(barsLeft, middle + 4, barsWidth * 0.6, kSkeletonBarHeight),
                      kSkeletonBarHeight / 2.0, kSkeletonFill);
    paintQvRoundedBox(painter,
                      QRectF(width() - kSkeletonButtonWidth, middle - kSkeletonButtonHeight / 2.0,
                             kSkeletonButtonWidth, kSkeletonButtonHeight),
                      tokens::radiusMedium, kSkeletonFill);
  }
};

}  // namespace

AppSearchSkeleton::AppSearchSkeleton(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("app-search-skeleton"));
  setAccessibleName(QStringLiteral("Buscando aplicaciones"));
  // One widget holds all the rows, so a single shimmer covers them together.
  auto* rows = new QWidget();
  auto* rowsLayout = new QVBoxLayout(rows);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(4);
  for (int index = 0; index < kRows; ++index) {
    auto* row = new AppSearchSkeletonRow(rows);
    row->setObjectName(QStringLiteral("app-search-skeleton-%1").arg(index));
    rowsLayout->addWidget(row);
  }
  m_shimmer = new QvShimmer({.child = rows}, this);
  auto* layout = new QVBoxLayout(this);
  // A result area lower than the placeholder cuts its last rows off instead of pressing them
  // into each other.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->setContentsMargins(0, 16, 0, 0);
  layout->setSpacing(16);
  layout->addWidget(new QvActivityIndicator(24, 0, this), 0, Qt::AlignHCenter);
  layout->addWidget(m_shimmer);
  // Takes up spare height, which keeps the spinner and rows at the top.
  layout->addStretch(1);
}

class SearchMessage::Icon final : public QWidget {
 public:
  explicit Icon(QWidget* parent) : QWidget(parent) { setFixedSize(kIconSize, kIconSize); }
  void setIcon(QvIcon icon) {
    m_icon = icon;
    // Setting the member alone shows nothing; the repaint picks up the new icon.
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintQvIcon(painter, m_icon, QRectF(rect()), tokens::faintText);
  }

 private:
  QvIcon m_icon = QvIcon::search;
};

SearchMessage::SearchMessage(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("app-search-message"));
  m_icon = new Icon(this);
  m_icon->setIcon(m_params.icon);
  m_text = createQvTextLabel(tokens::bodyMedium, tokens::secondaryText, this);
  m_text->setObjectName(QStringLiteral("app-search-message-text"));
  m_text->setAlignment(Qt::AlignHCenter);
  m_text->setWordWrap(true);
  m_text->setText(m_params.text);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);
  // This stretch and the equal one at the end share the spare height, which centres the icon and
  // text vertically.
  layout->addStretch(1);
  layout->addWidget(m_icon, 0, Qt::AlignHCenter);
  layout->addWidget(m_text);
  layout->addStretch(1);
}

// Updates the existing widgets in place, so the message can change without being built again.
void SearchMessage::setParams(Params params) {
  m_params = std::move(params);
  m_icon->setIcon(m_params.icon);
  // An unchanged text is not set again, while the icon is always handed on and costs only a
  // repaint.
  if (m_text->text() != m_params.text) m_text->setText(m_params.text);
}

}  // namespace qv
