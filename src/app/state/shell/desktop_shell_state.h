// What the workspace window shows: the route, the sidebar's geometry, and the last opening of a
// web page on the shell's behalf.
#pragma once

#include "core/app_error.h"
#include "entities/shell/desktop_action_bo.h"
#include "entities/shell/desktop_route_bo.h"

#include <QUrl>

#include <optional>

namespace qv {

enum class ExternalLinkStatus { idle, loading, loaded, error };

inline constexpr double kSidebarMinWidth = 224;
inline constexpr double kSidebarMaxWidth = 360;
inline constexpr double kSidebarDefaultWidth = 272;

// The sidebar never leaves 224..360, whatever was stored or dragged.
double clampSidebarWidth(double width);

struct DesktopShellState {
  DesktopRouteBo route = {};
  double sidebarWidth = kSidebarDefaultWidth;
  bool sidebarHidden = false;
  bool sidebarCollapsed = false;  // a 64-pixel rail; read once, never changed here
  std::optional<DesktopActionBo> pendingAction = {};  // the action whose page opened last
  ExternalLinkStatus externalLinkStatus = ExternalLinkStatus::idle;
  std::optional<DesktopActionBo> externalAction = {};
  std::optional<QUrl> externalDestination = {};
  int actionSequence = 0;  // one more each time an opening ends, either way
  std::optional<AppError> error = {};

  // New values for some fields; a clear flag wins over a value for the same field.
  // `sidebarCollapsed` is always kept.
  struct Changes {
    std::optional<DesktopRouteBo> route = {};
    std::optional<double> sidebarWidth = {};
    std::optional<bool> sidebarHidden = {};
    std::optional<DesktopActionBo> pendingAction = {};
    std::optional<ExternalLinkStatus> externalLinkStatus = {};
    std::optional<DesktopActionBo> externalAction = {};
    std::optional<QUrl> externalDestination = {};
    std::optional<int> actionSequence = {};
    std::optional<AppError> error = {};
    bool clearAction = false;
    bool clearError = false;
  };
  DesktopShellState copyWith(const Changes& changes) const;

  bool operator==(const DesktopShellState&) const = default;
};

}  // namespace qv
