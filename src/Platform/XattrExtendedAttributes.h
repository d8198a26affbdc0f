#pragma once

#include "Platform/ExtendedAttributes.h"

// Linux extended attributes in the "user." namespace (lgetxattr and friends).
class XattrExtendedAttributes final : public ExtendedAttributes {
public:
    std::optional<QByteArray> value(const QString& path, const QString& name) const override;
    bool setValue(const QString& path, const QString& name, const QByteArray& value) override;
    RemoveResult remove(const QString& path, const QString& name) override;
    QList<QString> names(const QString& path) const override;

    // Whether the folder's file system keeps user attributes: writes, reads and
    // removes a probe attribute on a scratch file inside it.
    static bool isSupported(const QString& folderPath);
};
