#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

class EditorShortcutHotkeys;
class QScreen;
class Workspace;

// What every editor is given by the composition root.
struct EditorServices {
    // Key names and the global hot keys, for tooltips and shortcut checks.
    const EditorShortcutHotkeys* hotkeys = nullptr;
    // Reveals saved files in the file manager.
    Workspace* workspace = nullptr;
    // A screen's display identifier, which the crop of the frozen snapshot needs.
    std::function<std::optional<quint32>(const QScreen*)> displayID;
};
