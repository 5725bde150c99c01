// Every page of the gallery; a new component adds its page function here and in main.
#pragma once

#include <QString>

namespace qv::gallery {

// Each writes its PNG files into `folder` and returns false if one could not be written.
bool renderButtonPages(const QString& folder);
bool renderDropdownPages(const QString& folder);
bool renderIconPage(const QString& folder);
bool renderOverlayPages(const QString& folder);
bool renderSearchFieldPage(const QString& folder);
bool renderShellPages(const QString& folder);
bool renderSmallComponentPages(const QString& folder);
bool renderStatePanelPages(const QString& folder);
bool renderThemePages(const QString& folder);

}  // namespace qv::gallery
