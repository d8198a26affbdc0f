#pragma once

#include <QString>

#include <memory>

// Opening and revealing the user's files in their file manager.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Shows the file selected in a file-manager window; never blocks. Falls
    // back to opening the file's folder when no file manager answers.
    virtual void revealFile(const QString& path) = 0;
};

// The desktop's file manager over the session bus. Defined by the Linux
// platform library.
namespace WorkspaceFactory {
std::unique_ptr<Workspace> make();
} // namespace WorkspaceFactory
