// The build flavours. Reports, the error-report queue and feedback links carry the flavour's name
// as their environment or channel.
#pragma once

#include <QString>

namespace qv {

enum class AppFlavor { pro };

// "pro"
QString flavorName(AppFlavor flavor);

}  // namespace qv
