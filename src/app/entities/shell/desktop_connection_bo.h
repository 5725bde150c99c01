// The connection the workspace's status bar shows.
#pragma once

namespace qv {

enum class DesktopConnectionBo { connected, offline, syncing };

}  // namespace qv
