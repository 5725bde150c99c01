// The demo write guard's answer to an action that wants to change the user's data.
#pragma once

namespace qv {

enum class PremiumActionDecision {
  execute,            // run it now
  blocked,            // do not run it
  switchingToNormal,  // the workspace is switching to normal mode; the new one may resume it
};

}  // namespace qv
