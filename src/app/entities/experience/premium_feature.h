// The write actions that the demo write guard protects.
#pragma once

namespace qv {

enum class PremiumFeature {
  addApp,
  createTemporaryApp,
  addFolder,
  addKeyword,
  deleteKeyword,
  editKeyword,
  assignTag,
  createTag,
  editNote,
  refreshData,
  backup,
  copyKeywords,
  migrateKeywords,
  addCompetitor,
  enableMcp,
  modifyPortfolio,
};

}  // namespace qv
