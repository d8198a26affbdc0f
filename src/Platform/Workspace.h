#pragma once

#include <QString>

// Opening and revealing the user's files in their file manager.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Shows the file selected in a file-manager window; never blocks. Falls
    // back to opening the file's folder when no file manager answers.
    virtual void revealFile(const QString& path) = 0;
};
