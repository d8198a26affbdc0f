#pragma once

#include "Platform/Trash.h"

#include <QDateTime>

#include <functional>

// The home trash of the freedesktop.org trash specification:
// <trashRoot>/files holds the file, <trashRoot>/info/<name>.trashinfo where it
// came from. Files on another file system than the trash are not moved.
class FreedesktopTrash final : public Trash {
public:
    // trashRoot defaults to $XDG_DATA_HOME/Trash.
    explicit FreedesktopTrash(
        QString trashRoot = defaultTrashRoot(),
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); });

    bool moveToTrash(const QString& path) override;

    const QString& trashRoot() const { return root_; }
    static QString defaultTrashRoot();

private:
    QString root_;
    std::function<QDateTime()> clock_;
};
