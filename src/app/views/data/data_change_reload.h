// What an import or a restore made from the data dialog reloads, the same from both of its
// openers (the workspace's data action and the keyword table's "Datos"): a restore may change the
// folders, the apps, their markets, the tags, the keywords, the metadata drafts and the workspace
// preferences, and every screen showing one of them has to show the server's copy afterwards.
#pragma once

#include <QWidget>

#include <functional>

namespace qv {

// The reload for the holders `context` sees in the view tree now (any of them may be missing),
// kept by weak reference: it may run after the view that asked has gone. In order: the portfolio
// (folders and apps); then the markets of the app selected after it, which the workspace follows
// by loading every tab's holder for the active market again (the keyword table with the user's
// tags and the copy destinations, the market insights, the metadata draft, the overview); and the
// workspace preferences. Without a market holder following the selected app, the keyword table
// and the market insights are refreshed directly.
std::function<void()> dataChangeReload(QWidget* context);

}  // namespace qv
