// The states a screen shows through the async state panel.
#pragma once

namespace qv {

enum class QvAsyncState { loading, empty, error, offline, permissionRequired };

}  // namespace qv
