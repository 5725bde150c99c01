// Layout, painting and accessibility of the experience-mode switch.
#include "views/experience/experience_mode_selector.h"

#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_tokens.h"
#include "views/experience/mode_option.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {
namespace {

// With the heights of 34 and 28 this is 3 px. It centres the options vertically and also serves as
// the margin at both ends of the pill.
constexpr int kInset = (ExperienceModeSelector::kHeight - ModeOption::kHeight) / 2;
constexpr int kExperienceModeSelectorGap = 2;

const QString kDemoLabel = QStringLiteral("DEMO");
const QString kNormalLabel = QStringLiteral("NORMAL");

// Both options take the wider label's width, and naturalWidth measures in bold, so a label still
// fits when it becomes the selected one.
int optionWidth() { return std::max(ModeOption::naturalWidth(kDemoLabel), ModeOption::naturalWidth(kNormalLabel)); }

}  // namespace

// Screen readers hear the pill as a group named after the current mode.
class ExperienceModeSelectorAccessible final : public QAccessibleWidget {
 public:
  explicit ExperienceModeSelectorAccessible(ExperienceModeSelector* selector)
      : QAccessibleWidget(selector, QAccessible::Grouping) {}

  // The name is built from the current params on each query, so a change of mode leaves no stored
  // name to update. The cast holds because the constructor accepts only an ExperienceModeSelector.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    const auto* selector = static_cast<const ExperienceModeSelector*>(widget());
    return QStringLiteral("Modo actual: ") +
           (selector->params().mode == ExperienceMode::demo ? QStringLiteral("Demo") : QStringLiteral("Normal"));
  }
};

ExperienceModeSelector::ExperienceModeSelector(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
  installQvAccessibleFactory<ExperienceModeSelector, ExperienceModeSelectorAccessible>();
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  const int width = optionWidth();
  // Built in their final look: only later changes of mode fade.
  m_demo = new ModeOption(optionParams(ExperienceMode::demo), width, this);
  m_normal = new ModeOption(optionParams(ExperienceMode::normal), width, this);
  m_demo->setGeometry(kInset, kInset, width, ModeOption::kHeight);
  m_normal->setGeometry(kInset + width + kExperienceModeSelectorGap, kInset, width, ModeOption::kHeight);
}

void ExperienceModeSelector::setParams(Params params) {
  // Stored before the options are refreshed: optionParams reads the selected mode from m_params.
  m_params = std::move(params);
  const int width = optionWidth();
  m_demo->setParams(optionParams(ExperienceMode::demo), width);
  m_normal->setParams(optionParams(ExperienceMode::normal), width);
}

ModeOption::Params ExperienceModeSelector::optionParams(ExperienceMode mode) {
  // The option reports through the callback current at tap time, so one given later reaches it.
  auto onTap = [self = QPointer<ExperienceModeSelector>(this), mode] {
    if (!self) return;
    // Copied before the call, because the callback may set new params or delete the selector while
    // it runs.
    const auto command = self->m_params.onChanged;
    if (command) command(mode);
  };
  return {.label = mode == ExperienceMode::demo ? kDemoLabel : kNormalLabel,
          .selected = m_params.mode == mode,
          .onTap = std::move(onTap)};
}

ModeOption* ExperienceModeSelector::option(ExperienceMode mode) const {
  return mode == ExperienceMode::demo ? m_demo : m_normal;
}

// Margin, option, gap, option, margin: 3 + w + 2 + w + 3, so two options of 70 px give a pill 148
// px wide.
QSize ExperienceModeSelector::sizeHint() const { return {2 * kInset + 2 * optionWidth() + kExperienceModeSelectorGap, kHeight}; }

void ExperienceModeSelector::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side, so the 1 px outline falls on whole pixels and stays inside the
  // widget. At a height of 34 the face is 33 high and its end radius 16.5.
  const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = face.height() / 2;
  QPainterPath shape;
  shape.addRoundedRect(face, radius, radius);
  painter.fillPath(shape, tokens::disabledFill);
  painter.setPen(QPen(tokens::border, 1));
  painter.drawPath(shape);
}

}  // namespace qv
