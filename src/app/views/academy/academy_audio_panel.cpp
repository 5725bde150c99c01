// Layout and input of the academy's audio controls.
#include "views/academy/academy_audio_panel.h"

#include "views/academy/academy_sheet.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace qv {

// Builds the audio controls and keeps them in step with a playback state held elsewhere. User
// input leaves through the callbacks in Params and changes no stored state here; the holder
// answers by calling setShown(), which updates the widgets. Values from the holder are written
// with signals blocked, so they don't come back as user input.
const QList<double>& AcademyAudioPanel::rates() {
  static const QList<double> kRates{0.75, 1.0, 1.25, 1.5, 2.0};
  return kRates;
}

AcademyAudioPanel::AcademyAudioPanel(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("academyAudioPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 16, 24, 16);
  column->setSpacing(12);
  column->addStretch(1);

  column->addWidget(new QvGlyph({.icon = QvIcon::headphones, .size = 72, .color = tokens::primary}, this), 0,
                    Qt::AlignHCenter);

  m_position = new QSlider(Qt::Horizontal, this);
  m_position->setObjectName(QStringLiteral("academyPosition"));
  m_position->setMinimumWidth(240);
  m_position->setMaximumWidth(560);
  // The slider shows the holder's position; what the user chose counts once the handle is let go
  // and shows when the holder has it.
  connect(m_position, &QSlider::sliderReleased, this, [this] {
    // Read before showPosition(), which moves the slider back to the holder's position and would
    // lose the choice.
    const int chosen = m_position->value();
    showPosition();
    seekTo(chosen);
  });
  // Keys and clicks on the groove move the slider without a drag.
  connect(m_position, &QSlider::actionTriggered, this, [this](int action) {
    // A drag is left to sliderReleased, so one drag gives one seek and not one for each move.
    if (action == QAbstractSlider::SliderMove || m_position->isSliderDown()) return;
    // Qt has moved sliderPosition() at this point but not yet value(), so value() would give the
    // old place. Qt copies the position into the value after this handler, which is why
    // showPosition() must put the position back as well.
    const int chosen = m_position->sliderPosition();
    showPosition();
    seekTo(chosen);
  });
  column->addWidget(m_position, 0, Qt::AlignHCenter);

  m_time = createQvTextLabel(tokens::bodySmall, this);
  m_time->setObjectName(QStringLiteral("academyTime"));
  column->addWidget(m_time, 0, Qt::AlignHCenter);

  auto* controls = new QHBoxLayout();
  controls->setSpacing(12);
  controls->addStretch(1);
  // Jumps count from the holder's last reported position, not from where the slider handle is
  // during a drag.
  m_rewind = new QvIconButton({.icon = QvIcon::replay,
                               .tooltip = QStringLiteral("Retroceder 15 segundos"),
                               .onPressed = [this] { seekTo(m_shown.positionMs - kJumpMs); }},
                              this);
  m_rewind->setObjectName(QStringLiteral("academyRewind"));
  controls->addWidget(m_rewind);
  m_play = new QvIconButton({.icon = QvIcon::play,
                             .tooltip = QStringLiteral("Reproducir"),
                             .onPressed =
                                 [this] {
                                   if (m_params.onTogglePlay) m_params.onTogglePlay();
                                 },
                             .tone = QvButtonTone::primary,
                             .size = QvButtonSize::large},
                            this);
  m_play->setObjectName(QStringLiteral("academyPlay"));
  controls->addWidget(m_play);
  m_forward = new QvIconButton({.icon = QvIcon::forward,
                                .tooltip = QStringLiteral("Avanzar 15 segundos"),
                                .onPressed = [this] { seekTo(m_shown.positionMs + kJumpMs); }},
                               this);
  m_forward->setObjectName(QStringLiteral("academyForward"));
  controls->addWidget(m_forward);
  // The starting value must equal the default speed in Shown: the first setShown() sees no change
  // of speed and leaves the menu alone.
  m_speed = new QvDropdownSelector<double>({.values = std::vector<double>(rates().begin(), rates().end()),
                                            .value = 1.0,
                                            .onChanged =
                                                [this](const double& rate) {
                                                  if (m_params.onSpeed) m_params.onSpeed(rate);
                                                },
                                            .labelOf = [](const double& rate) { return academyRateLabel(rate); },
                                            .placeholder = QStringLiteral("Velocidad")},
                                           this);
  m_speed->setObjectName(QStringLiteral("academySpeed"));
  m_speed->setToolTip(QStringLiteral("Velocidad"));
  controls->addWidget(m_speed);
  controls->addStretch(1);
  column->addLayout(controls);

  auto* volumeRow = new QHBoxLayout();
  volumeRow->setSpacing(8);
  volumeRow->addStretch(1);
  volumeRow->addWidget(new QvGlyph({.icon = QvIcon::volume, .size = 20, .color = tokens::secondaryText}, this));
  m_volume = new QSlider(Qt::Horizontal, this);
  m_volume->setObjectName(QStringLiteral("academyVolume"));
  m_volume->setRange(0, kVolumeSteps);
  // Set before the signal is connected, so building the panel doesn't call onVolume. Full volume
  // matches the default in Shown.
  m_volume->setValue(kVolumeSteps);
  m_volume->setFixedWidth(kVolumeWidth);
  m_volume->setToolTip(QStringLiteral("Volumen"));
  // Turns slider steps into a fraction: 250 of 1000 gives 0.25. The cast to double keeps the
  // division from being cut to 0.
  connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
    // Only the user's changes; the state's value is put back without a signal.
    if (m_params.onVolume) m_params.onVolume(double(value) / kVolumeSteps);
  });
  volumeRow->addWidget(m_volume);
  volumeRow->addStretch(1);
  column->addLayout(volumeRow);

  QLabel* note = createQvTextLabel(tokens::bodySmall, QStringLiteral("El audio no se reproduce automáticamente."), this);
  note->setObjectName(QStringLiteral("academyAudioNote"));
  column->addWidget(note, 0, Qt::AlignHCenter);
  column->addStretch(1);

  m_shown.durationMs = -1;  // anything differs from the first state shown
  // Fills the time text, the slider range and the play button, so the panel is complete before the
  // holder reports anything.
  setShown({});
}

void AcademyAudioPanel::setShown(const Shown& shown) {
  if (shown == m_shown) return;
  // m_shown is replaced first because showPosition() reads it. The old value decides below which
  // controls need new parameters.
  const Shown before = std::exchange(m_shown, shown);
  // During a drag the handle stays under the user's hand while the time text goes on. The release
  // handler then catches up from m_shown.
  if (!m_position->isSliderDown()) showPosition();
  m_time->setText(academyClockText(std::max<std::int64_t>(0, shown.positionMs)) + QStringLiteral(" / ") +
                  academyClockText(std::max<std::int64_t>(0, shown.durationMs)));
  // The negative duration left by the constructor forces the first update, as `playing` is false
  // both before and after.
  if (before.playing != shown.playing || before.durationMs < 0) {
    // setParams() takes a full set, so the callback, tone and size are given again with the new
    // icon.
    m_play->setParams({.icon = shown.playing ? QvIcon::pause : QvIcon::play,
                       .tooltip = shown.playing ? QStringLiteral("Pausar") : QStringLiteral("Reproducir"),
                       .onPressed =
                           [this] {
                             if (m_params.onTogglePlay) m_params.onTogglePlay();
                           },
                       .tone = QvButtonTone::primary,
                       .size = QvButtonSize::large});
  }
  if (before.speed != shown.speed) {
    // Starts from the current parameters, so the rates and callbacks stay and only the selected
    // value changes.
    auto speed = m_speed->params();
    speed.value = shown.speed;
    m_speed->setParams(std::move(speed));
  }
  // Rounds to the nearest step after limiting to 0..1: 0.5 gives 500 and 1.4 gives 1000.
  const int volume = int(std::lround(std::clamp(shown.volume, 0.0, 1.0) * kVolumeSteps));
  if (!m_volume->isSliderDown() && m_volume->value() != volume) {
    // Without this the rounded value would go back to the holder as a user change: 0.3333 becomes
    // step 333, which would be sent as 0.333.
    const QSignalBlocker quiet(m_volume);
    m_volume->setValue(volume);
  }
}

// QSlider works in int, so the 64-bit duration is capped at INT_MAX, about 24 days in
// milliseconds. With duration 0 the range is 0..1, and a position of 500 is shown at 1.
void AcademyAudioPanel::showPosition() {
  // From 0 to the duration, or to 1 when the duration is under 1.
  const int maximum = int(std::clamp<std::int64_t>(m_shown.durationMs, 1, INT_MAX));
  const QSignalBlocker quiet(m_position);
  // The range comes first, as Qt would limit the new position to the old one.
  m_position->setRange(0, maximum);
  m_position->setSliderPosition(int(std::clamp<std::int64_t>(m_shown.positionMs, 0, maximum)));
  // Inside the actionTriggered handler Qt doesn't carry a new position over to the value, so the
  // value is set here too.
  m_position->setValue(m_position->sliderPosition());
}

// Passes the target on without limits: rewinding from 4000 asks for -11000, and a forward jump may
// go past the duration.
void AcademyAudioPanel::seekTo(std::int64_t positionMs) {
  if (m_params.onSeek) m_params.onSeek(positionMs);
}

}  // namespace qv
