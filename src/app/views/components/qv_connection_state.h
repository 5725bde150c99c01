// The states of the connection that the status bar's chip shows.
#pragma once

namespace qv {

enum class QvConnectionState { connected, offline, syncing, paused, degraded };

}  // namespace qv
