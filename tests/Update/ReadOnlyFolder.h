#pragma once

#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder unwritable for this process while it lives: a read-only bind
// mount over it when running as root (who may write anywhere else), its write
// bits removed otherwise.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path)
        : path_(QFile::encodeName(path))
    {
        if (::geteuid() == 0) {
            mounted_ = ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0;
            if (mounted_
                && ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                ::umount2(path_.constData(), MNT_DETACH);
                mounted_ = false;
            }
            ok_ = mounted_;
        } else {
            ok_ = ::chmod(path_.constData(), 0555) == 0;
        }
    }
    ~ReadOnlyFolder()
    {
        if (mounted_) {
            ::umount2(path_.constData(), MNT_DETACH);
        } else if (ok_) {
            ::chmod(path_.constData(), 0755);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ok() const { return ok_; }

private:
    QByteArray path_;
    bool mounted_ = false;
    bool ok_ = false;
};
