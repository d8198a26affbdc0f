#pragma once

#include <QString>

// Moves files to the user's trash instead of destroying them.
class Trash {
public:
    virtual ~Trash() = default;
    // Moves one regular file (never a folder, never through a link) into the
    // trash; false when it could not be moved, in which case it stays in place.
    virtual bool moveToTrash(const QString& path) = 0;
};
