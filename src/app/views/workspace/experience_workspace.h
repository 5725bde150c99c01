// The workspace below the shell and experience-mode holders: a loading page until the mode is
// known, then the subtree of the current mode, built anew on every mode switch so that no state
// holder of one mode outlives it.
#pragma once

#include "entities/experience/experience_mode.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv {

class ExperienceCubit;
class GlobalCubit;

class ExperienceWorkspace final : public QWidget {
  Q_OBJECT

 public:
  // Builds the subtree of one mode under `parent`.
  using ModeBuilder = std::function<QWidget*(ExperienceMode mode, QWidget* parent)>;

  // `parent` must already be below a provider of ExperienceCubit, which this reads at once.
  ExperienceWorkspace(GlobalCubit* globalCubit, ModeBuilder modeBuilder, QWidget* parent);

  // What is shown: the loading page or the current mode's subtree.
  QWidget* content() const { return m_content; }
  // The subtree of the current mode; null while the mode is not known.
  QWidget* modeSubtree() const { return m_shown && m_shown->initialized ? m_content.data() : nullptr; }

 private:
  struct Shown {
    bool initialized;
    ExperienceMode mode;
    bool operator==(const Shown&) const = default;
  };

  void initializeMode();
  // Only a change of `initialized` or `mode` builds anything: the other fields of the experience
  // state (notice, kept action) leave the subtree and its holders alone.
  void rebuild();

  QPointer<GlobalCubit> m_globalCubit;
  ModeBuilder m_modeBuilder;
  ExperienceCubit* m_experience;
  std::optional<Shown> m_shown;
  QPointer<QWidget> m_content;
};

}  // namespace qv
