// Dialogs and drawers live in the overlay layer, outside the tree of the view that opens them;
// this wrapper hands them the workspace's state holders so their actions reach the same instances.
#pragma once

#include <QWidget>

namespace qv {

// Returns a new widget holding `child` that provides, borrowed and never closed, the
// `AppContextCubit`, `ExperienceCubit`, `KeywordDiscoveryCubit`, `KeywordsCubit`,
// `MarketInsightsCubit` and `PortfolioCubit` that `context` sees (those it sees, in that order).
// The caller owns the returned widget.
QWidget* researchDialogScope(QWidget* context, QWidget* child);

}  // namespace qv
