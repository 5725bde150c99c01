// The audio controls of an academy lesson: the position slider (a seek when released), the time,
// 15-second jumps, play/pause, the rate menu and the volume slider.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

// Declares a panel of audio controls that plays nothing itself: the holder passes its state in
// through setShown(), and user input goes out through the callbacks in Params.
class QLabel;
class QSlider;

namespace qv {

class QvIconButton;
template <typename T>
class QvDropdownSelector;

class AcademyAudioPanel final : public QWidget {
  Q_OBJECT

 public:
  // Any callback may be left empty; the panel tests each before calling it.
  struct Params {
    // Gets milliseconds, which can be below 0 or past the end after a jump.
    std::function<void(std::int64_t positionMs)> onSeek;
    std::function<void()> onTogglePlay;
    std::function<void(double rate)> onSpeed;
    // Gets 0..1 in steps of 1/1000.
    std::function<void(double volume)> onVolume;
  };
  // Compared as a whole, so showing an equal state again does nothing.
  struct Shown {
    std::int64_t durationMs = 0;
    std::int64_t positionMs = 0;
    bool playing = false;
    double speed = 1.0;
    double volume = 1.0;
    bool operator==(const Shown&) const = default;
  };

  static constexpr std::int64_t kJumpMs = 15'000;
  static constexpr int kVolumeWidth = 180;
  static constexpr int kVolumeSteps = 1000;  // the volume slider's resolution
  static const QList<double>& rates();

  explicit AcademyAudioPanel(Params params, QWidget* parent = nullptr);

  void setShown(const Shown& shown);
  // The last state given to setShown(), not a choice the user is still making.
  const Shown& shown() const { return m_shown; }

  // The accessors return widgets that the panel owns as their Qt parent; callers must not delete
  // them.
  QSlider* positionSlider() const { return m_position; }
  QLabel* timeLabel() const { return m_time; }
  QvIconButton* playButton() const { return m_play; }
  QvIconButton* rewindButton() const { return m_rewind; }
  QvIconButton* forwardButton() const { return m_forward; }
  QvDropdownSelector<double>* speedMenu() const { return m_speed; }
  QSlider* volumeSlider() const { return m_volume; }

 private:
  void showPosition();
  void seekTo(std::int64_t positionMs);

  Params m_params;
  Shown m_shown;
  QSlider* m_position = nullptr;
  QLabel* m_time = nullptr;
  QvIconButton* m_rewind = nullptr;
  QvIconButton* m_play = nullptr;
  QvIconButton* m_forward = nullptr;
  QvDropdownSelector<double>* m_speed = nullptr;
  QSlider* m_volume = nullptr;
};

}  // namespace qv
