#pragma once

#include "Platform/Workspace.h"

#include <QDBusConnection>

// Reveals files through org.freedesktop.FileManager1 on the session bus,
// opening the folder through the desktop's URL handler when no file manager
// answers. No shell is involved.
class FreedesktopWorkspace final : public Workspace {
public:
    explicit FreedesktopWorkspace(QDBusConnection bus = QDBusConnection::sessionBus());

    void revealFile(const QString& path) override;

private:
    QDBusConnection bus_;
};
