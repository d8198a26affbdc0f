#pragma once

class EditorShortcutHotkeys;
class Workspace;

// What every editor is given by the composition root.
struct EditorServices {
    // Key names and the global hot keys, for tooltips and shortcut checks.
    const EditorShortcutHotkeys* hotkeys = nullptr;
    // Reveals saved files in the file manager.
    Workspace* workspace = nullptr;
};
