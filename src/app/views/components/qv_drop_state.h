// Where a dragged portfolio entry or folder would land relative to the row under the pointer.
#pragma once

namespace qv {

// Values are told apart by identity only; their order means nothing.
enum class QvDropState { none, before, inside, after };

}  // namespace qv
