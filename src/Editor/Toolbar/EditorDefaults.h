#pragma once

#include "Editor/Toolbar/EditorShortcutConfiguration.h"
#include "Editor/Toolbar/ToolbarLayout.h"

// The editor's own settings, beside the shared ones of Utilities/Defaults.h.
namespace Defaults {

// "editor.toolbarLayout": the stored layout normalised, or the default layout
// when none is stored or it is not a dictionary of string lists. Reading never
// writes back.
ToolbarLayout toolbarLayout();
// Stores the layout normalised. Posts nothing.
void setToolbarLayout(const ToolbarLayout& layout);

// "editor.shortcutConfiguration.v1": no overrides when absent or unreadable.
EditorShortcutConfiguration editorShortcutConfiguration();
void setEditorShortcutConfiguration(const EditorShortcutConfiguration& configuration);

// "mosaicBlockSize": 12 when absent or not above 0, else within 4...48.
double editorMosaicBlockSize();

} // namespace Defaults
