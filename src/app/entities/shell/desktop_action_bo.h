// Actions of the workspace window: the keyboard actions, the top bar's utilities, and the action
// under which App Store pages are opened.
#pragma once

namespace qv {

// The first seven are keyboard actions; documentation and support open web pages.
enum class DesktopActionBo {
  addApp,
  addKeywords,
  openStore,
  find,
  close,
  toggleSidebar,
  refresh,
  documentation,
  support,
  feedback,
};

}  // namespace qv
