/*
 * Keeps attributes in a hash of hashes, path first and then name, and checks the disk for the path
 * itself. Deleting a file does not drop its entries: value() hides them until something exists at
 * that path again.
 */
#include "Platform/Fakes/FakeExtendedAttributes.h"

#include <QFileInfo>

std::optional<QByteArray> FakeExtendedAttributes::value(const QString& path, const QString& name) const
{
    std::lock_guard lock(mutex_);
    const auto file = attributes_.constFind(path);
    if (file == attributes_.constEnd() || !QFileInfo::exists(path)) {
        return std::nullopt;
    }
    const auto attr = file->constFind(name);
    if (attr == file->constEnd()) {
        return std::nullopt;
    }
    return *attr;
}

bool FakeExtendedAttributes::setValue(const QString& path, const QString& name, const QByteArray& value)
{
    std::lock_guard lock(mutex_);
    if (failsWrites_ || !QFileInfo::exists(path)) {
        return false;
    }
    attributes_[path][name] = value;
    return true;
}

ExtendedAttributes::RemoveResult FakeExtendedAttributes::remove(const QString& path, const QString& name)
{
    std::lock_guard lock(mutex_);
    // Removal counts as a write, so it fails under setFailsWrites() too.
    if (failsWrites_ || !QFileInfo::exists(path)) {
        return RemoveResult::failed;
    }
    auto file = attributes_.find(path);
    // A path without attributes and a name not among them both give absent.
    if (file == attributes_.end() || file->remove(name) == 0) {
        return RemoveResult::absent;
    }
    return RemoveResult::removed;
}

QList<QString> FakeExtendedAttributes::names(const QString& path) const
{
    std::lock_guard lock(mutex_);
    // An unknown path gives an empty list and adds no entry.
    return attributes_.value(path).keys();
}

void FakeExtendedAttributes::setFailsWrites(bool fails)
{
    std::lock_guard lock(mutex_);
    failsWrites_ = fails;
}
