#pragma once

#include "Editor/Toolbar/ToolbarItemID.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

// The user's arrangement of the toolbar items over the primary strip, the
// side strip and the hidden list. A normalised layout holds every item
// exactly once.
struct ToolbarLayout {
    using Items = std::vector<ToolbarItemID>;
    using Dictionary = QMap<QString, QStringList>;

    Items primary;
    Items side;
    Items hidden;

    bool operator==(const ToolbarLayout&) const = default;

    static const ToolbarLayout& defaultLayout();
    // All items in the order used to place missing ones.
    static const Items& canonicalOrder();

    // Duplicates dropped (first of primary, side, hidden wins), missing items
    // inserted beside their nearest canonical predecessor.
    ToolbarLayout normalized() const;

    // The stored form: "primary", "side" and "hidden" to raw values, as is.
    Dictionary dictionary() const;
    // Missing keys read as empty lists; unknown raw values are skipped. Not normalised.
    static ToolbarLayout fromDictionary(const Dictionary& dictionary);
};
