#pragma once

#include "Platform/Trash.h"

#include <QDateTime>

#include <functional>

// The trash of the freedesktop.org trash specification. A file on the same
// file system as the home trash goes there; a file on another file system
// goes to the trash of that volume: $topdir/.Trash/$uid when $topdir/.Trash
// is a real folder with the sticky bit, else $topdir/.Trash-$uid. Each trash
// holds the file under files/ and where it came from under info/<name>.trashinfo.
// A file that no trash can take stays where it is.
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
    // Moves the file into one trash folder; `originalPath` is what the info
    // file records.
    bool moveInto(const QString& trash, const QByteArray& source, const QString& originalPath) const;

    QString root_;
    std::function<QDateTime()> clock_;
};
