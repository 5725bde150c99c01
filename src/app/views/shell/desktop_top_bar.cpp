// The top bar's row and its three painted controls: the brand button, the search launcher and the
// profile button.
#include "views/shell/desktop_top_bar.h"

#include "views/components/qv_button.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_pressable_widget.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_shortcut_hint.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_versioned_brand.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

#include <utility>

namespace qv {

namespace {

constexpr int kDesktopTopBarPaddingX = 20;
constexpr int kGroupGap = 16;
constexpr int kUtilityGap = 4;
constexpr int kFocusBorder = 2;
constexpr int kModeViewIndex = 2;  // after the brand and the search slot

// Search launcher
constexpr int kDesktopTopBarLeadingWidth = 38;
constexpr int kDesktopTopBarSearchGlyph = 18;
constexpr int kHintRight = 7;
constexpr int kHistoryRight = 4;
constexpr int kDesktopTopBarTextGap = 8;
constexpr int kSearchMinWidth = 160;

// Profile button
constexpr int kAvatar = 36;
constexpr int kAvatarGlyph = 20;

// Brand button
constexpr int kBrandPadding = 4;

// Hands a callback a copy, because it may rebuild the bar and with it the caller.
void run(const std::function<void()>& command) {
  // An empty command makes the condition false and nothing runs.
  if (const auto copy = command) copy();
}

}  // namespace

// The versioned brand as one button: a click goes home.
class DesktopTopBar::BrandButton final : public QvPressableWidget {
 public:
  explicit BrandButton(QWidget* parent) : QvPressableWidget(QAccessible::Button, parent) {
    m_brand = new QvVersionedBrand(this);
    // The brand covers nearly the whole button; letting the mouse through it makes clicks and
    // hovering reach the button itself.
    m_brand->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The inset leaves a ring of 4 around the brand. The focus border is painted there, because a
    // child is drawn over its parent and would hide a border beneath it.
    m_brand->move(kBrandPadding, kBrandPadding);
    setPressable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  void set(std::function<void()> onPressed, const QString& tooltip) {
    m_onPressed = std::move(onPressed);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
  }

  // The padding counts on both sides: a brand of 100 by 30 makes a button of 108 by 38.
  QSize sizeHint() const override {
    return m_brand->sizeHint() + QSize(2 * kBrandPadding, 2 * kBrandPadding);
  }

 protected:
  // Whether the button can be pressed follows from the callback alone, so setting an empty one
  // turns pressing off.
  bool canPress() const override { return bool(m_onPressed); }
  void press() override { run(m_onPressed); }

  // No layout manages the brand, so it is sized by hand; its position stays as the constructor set
  // it.
  void resizeEvent(QResizeEvent*) override { m_brand->resize(m_brand->sizeHint()); }

  void paintEvent(QPaintEvent*) override {
    // The brand draws itself as a child widget, which leaves only the focus border to paint here.
    if (!hasFocus()) return;
    QPainter painter(this);
    paintQvRoundedBox(painter, QRectF(rect()), tokens::radiusMedium, tokens::transparent, tokens::focus, kFocusBorder);
  }

 private:
  QvVersionedBrand* m_brand;
  std::function<void()> m_onPressed;
};

// A box that looks like a search field and opens the search: glyph, placeholder, key hint and,
// at its right end, whatever view the bar was given for the search history.
class DesktopTopBar::SearchLauncher final : public QvPressableWidget {
 public:
  explicit SearchLauncher(QWidget* parent) : QvPressableWidget(QAccessible::Button, parent) {
    setPressable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  // Takes the whole parameter set, but repaints only when something visible differs; a new
  // callback alone needs no repaint.
  void set(const Params& params) {
    m_onPressed = params.onSearch;
    // Compared before the assignments below, which would make old and new equal.
    const bool changed = m_placeholder != params.searchPlaceholder || m_keyHint != params.keyHint ||
                         m_history != params.searchHistoryView;
    m_placeholder = params.searchPlaceholder;
    m_keyHint = params.keyHint;
    setAccessibleName(m_placeholder);
    // The launcher owns the history view as its child. The same pointer given again is kept;
    // another one, or null, deletes the view held so far.
    if (m_history != params.searchHistoryView) {
      delete m_history;
      m_history = params.searchHistoryView;
      if (m_history) {
        m_history->setParent(this);
        // Setting a parent hides a widget, so it has to be shown again.
        m_history->show();
      }
    }
    // Done on each call, also for an unchanged view, since its size hint may have changed
    // meanwhile.
    placeHistory();
    if (changed) update();
  }

  QWidget* history() const { return m_history; }

  // The hint is the launcher's widest size in the row: the stretch behind it takes the surplus.
  // When room is short it shrinks from 440 towards the minimum of 160.
  QSize sizeHint() const override { return {kSearchMaxWidth, kSearchHeight}; }
  QSize minimumSizeHint() const override { return {kSearchMinWidth, kSearchHeight}; }

 protected:
  bool canPress() const override { return bool(m_onPressed); }
  void press() override { run(m_onPressed); }

  void resizeEvent(QResizeEvent*) override { placeHistory(); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    // Focus wins over hovering, and its border is also the thicker one.
    const QColor border = focused ? tokens::focus : (isHovered() ? tokens::strongBorder : tokens::border);
    paintQvRoundedBox(painter, QRectF(rect()), tokens::radiusMedium, tokens::white, border, focused ? kFocusBorder : 1);

    // The glyph is centred in the leading area: (38 - 18) / 2 puts it 10 from the left, and at a
    // height of 36 it stands 9 from the top.
    const QRectF glyph((kDesktopTopBarLeadingWidth - kDesktopTopBarSearchGlyph) / 2.0, (height() - kDesktopTopBarSearchGlyph) / 2.0, kDesktopTopBarSearchGlyph,
                       kDesktopTopBarSearchGlyph);
    paintQvIcon(painter, QvIcon::search, glyph, tokens::secondaryText);

    // The room is shared out from the right: history view, key hint, then placeholder. At 440 wide
    // with no history and a hint 30 wide, the hint starts at 440 - 7 - 30 = 403 and the text may
    // run from 38 to 395. Without the hint it runs to 432. With a history view its x is the limit,
    // so placeHistory must have run before.
    const int right = m_history ? m_history->x() : width();
    qreal textRight = right - kDesktopTopBarTextGap;
    if (!m_keyHint.isEmpty()) {
      const QSize chip = qvShortcutHintSize(m_keyHint);
      const QRectF box(right - kHintRight - chip.width(), (height() - chip.height()) / 2.0, chip.width(),
                       chip.height());
      paintQvShortcutHint(painter, box, m_keyHint);
      textRight = box.left() - kDesktopTopBarTextGap;
    }
    const QFont font = QvTheme::font(tokens::bodySmall);
    // The lower bound of 0 keeps the text's width from going negative when the hint and the
    // history view leave no room.
    const QRectF text(kDesktopTopBarLeadingWidth, 0, std::max<qreal>(0, textRight - kDesktopTopBarLeadingWidth), height());
    painter.setFont(font);
    painter.setPen(tokens::bodySmall.color);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(m_placeholder, Qt::ElideRight, text.width()));
  }

 private:
  // The view gets its size hint, cut to the launcher's own size, and is centred vertically. A hint
  // of 32 by 32 in a launcher of 440 by 36 lands at x = 440 - 4 - 32 = 404 and y = 2. It runs on
  // every resize, as no layout does this.
  void placeHistory() {
    if (!m_history) return;
    const QSize size = m_history->sizeHint().boundedTo(QSize(width(), height()));
    m_history->setGeometry(width() - kHistoryRight - size.width(), (height() - size.height()) / 2, size.width(),
                           size.height());
  }

  std::function<void()> m_onPressed;
  QString m_placeholder;
  QString m_keyHint;
  QWidget* m_history = nullptr;
};

// The round avatar that opens the profile menu.
class DesktopTopBar::ProfileButton final : public QvPressableWidget {
 public:
  explicit ProfileButton(QWidget* parent) : QvPressableWidget(QAccessible::Button, parent) {
    setPressable(true);
    setFixedSize(kAvatar, kAvatar);
    setAccessibleName(QStringLiteral("Perfil"));
  }

  void set(std::function<void()> onPressed) { m_onPressed = std::move(onPressed); }

 protected:
  bool canPress() const override { return bool(m_onPressed); }
  void press() override { run(m_onPressed); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(hasFocus() ? QPen(tokens::focus, kFocusBorder) : QPen(tokens::border, 1));
    painter.setBrush(isHovered() || isPressedDown() ? tokens::selectedFill : tokens::hoverFill);
    painter.drawEllipse(hasFocus() ? face.adjusted(0.5, 0.5, -0.5, -0.5) : face);
    const QRectF glyph((width() - kAvatarGlyph) / 2.0, (height() - kAvatarGlyph) / 2.0, kAvatarGlyph, kAvatarGlyph);
    paintQvIcon(painter, QvIcon::person, glyph, tokens::primary);
  }

 private:
  std::function<void()> m_onPressed;
};

// The parameters are not stored at once: m_params stays empty until setParams at the end, which
// then sees a given mode view or utility action as new. The children must exist by then, since
// setParams uses them unchecked.
DesktopTopBar::DesktopTopBar(Params params, QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_row = new QHBoxLayout(this);
  m_row->setContentsMargins(kDesktopTopBarPaddingX, 0, kDesktopTopBarPaddingX, 0);
  m_row->setSpacing(kGroupGap);

  m_brand = new BrandButton(this);
  // The launcher asks for 440 and gives way first; the rest of its slot stays empty after it.
  auto* searchSlot = new QWidget(this);
  // The slot takes the row's spare width, which keeps the items after it at the right end while
  // the launcher inside stays at its own size.
  searchSlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* searchRow = new QHBoxLayout(searchSlot);
  searchRow->setContentsMargins(0, 0, 0, 0);
  m_search = new SearchLauncher(searchSlot);
  searchRow->addWidget(m_search, 0, Qt::AlignVCenter);
  searchRow->addStretch(1);
  // The utility buttons have a box of their own, so showUtilities can hide them all with one call
  // and leave each button's state alone.
  m_utilityBox = new QWidget(this);
  m_utilityRow = new QHBoxLayout(m_utilityBox);
  m_utilityRow->setContentsMargins(0, 0, 0, 0);
  m_utilityRow->setSpacing(kUtilityGap);
  m_profile = new ProfileButton(this);

  m_row->addWidget(m_brand, 0, Qt::AlignVCenter);
  m_row->addWidget(searchSlot, 1, Qt::AlignVCenter);
  // The experience-mode view goes in here (kModeViewIndex).
  m_row->addWidget(m_utilityBox, 0, Qt::AlignVCenter);
  m_row->addWidget(m_profile, 0, Qt::AlignVCenter);

  setParams(std::move(params));
}

void DesktopTopBar::setParams(Params params) {
  // The old set is kept until the end of the call, to find out which widgets and actions have
  // changed.
  Params previous = std::exchange(m_params, std::move(params));
  // The same view given again stays where it is. An old one is deleted before the new one goes in,
  // which also takes it out of the row, so kModeViewIndex again points right behind the search
  // slot. Inserting makes the bar the new view's parent.
  if (m_params.experienceModeView != previous.experienceModeView) {
    delete previous.experienceModeView;
    if (QWidget* mode = m_params.experienceModeView) {
      mode->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      m_row->insertWidget(kModeViewIndex, mode, 0, Qt::AlignVCenter);
    }
  }
  m_brand->set(m_params.onBrand, m_params.brandTooltip);
  // The launcher gets the whole set because it compares and replaces the history view itself.
  m_search->set(m_params);
  m_profile->set(m_params.onProfile);
  // The buttons read the utility callback when clicked, so only new actions rebuild them.
  if (previous.utilityActions != m_params.utilityActions) rebuildUtilities();
  // Needed on each call, as a rebuild may have emptied the list or filled it for the first time.
  showUtilities();
}

// Builds the buttons from m_params, so the new parameters must already be stored. The old buttons
// are deleted first, which removes them from the row.
void DesktopTopBar::rebuildUtilities() {
  // The member is emptied before the deleting starts, so it holds no pointer to a deleted button.
  for (QvButton* button : std::exchange(m_utilities, {})) delete button;
  const QPointer<DesktopTopBar> self(this);
  for (const QvAction& action : m_params.utilityActions) {
    // The callback keeps its own copy of the id, because the action it comes from goes away with
    // the next setParams.
    const QString id = action.id;
    const auto onPressed = [self, id] {
      if (!self) return;
      // Looked up at the click, so a new onUtility reaches the existing buttons. The copy keeps
      // the function alive if the call replaces m_params.
      if (const auto onUtility = self->m_params.onUtility) onUtility(id);
    };
    QvButton* button = nullptr;
    // An action with an icon shows only that, with its label as the tooltip; one without shows the
    // label as text.
    if (action.icon) {
      button = new QvIconButton({.icon = *action.icon,
                                 .tooltip = action.label,
                                 .onPressed = onPressed,
                                 .tone = QvButtonTone::ghost,
                                 .size = QvButtonSize::medium,
                                 .enabled = action.enabled},
                                m_utilityBox);
    } else {
      button = new QvButton({.label = action.label,
                             .tone = QvButtonTone::ghost,
                             .size = QvButtonSize::small,
                             .variant = QvButtonVariant::text,
                             .enabled = action.enabled,
                             .onPressed = onPressed},
                            m_utilityBox);
    }
    m_utilityRow->addWidget(button, 0, Qt::AlignVCenter);
    // Appended in the same step as to the row, so the list matches the order on screen and that of
    // the actions.
    m_utilities.push_back(button);
  }
}

// An empty box is hidden too: the row leaves out hidden widgets together with their spacing, so no
// second gap of 16 appears before the profile button.
void DesktopTopBar::showUtilities() { m_utilityBox->setVisible(!isNarrow() && !m_utilities.empty()); }

QvPressableWidget* DesktopTopBar::brandButton() const { return m_brand; }

QvPressableWidget* DesktopTopBar::searchLauncher() const { return m_search; }

QvPressableWidget* DesktopTopBar::profileButton() const { return m_profile; }

// The row gives the width, while the height is always kHeight, whatever the children ask for.
QSize DesktopTopBar::sizeHint() const { return {QWidget::sizeHint().width(), kHeight}; }

QSize DesktopTopBar::minimumSizeHint() const { return {QWidget::minimumSizeHint().width(), kHeight}; }

void DesktopTopBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The width may have crossed kNarrowBelow: at 899 the utility buttons go, at 900 they return.
  // They are only hidden, not rebuilt.
  showUtilities();
}

void DesktopTopBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), tokens::white);
  // The line takes the last pixel row, y = 67 at a height of 68, and is drawn after the fill so
  // that it stays visible.
  painter.fillRect(QRect(0, height() - 1, width(), 1), tokens::border);
}

}  // namespace qv
