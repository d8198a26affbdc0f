#pragma once

#include "Upload/UploadProviderKind.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One provider's configuration: field key to text. An absent field and an
// empty one mean the same; keys the kind does not know are ignored.
struct ProviderConfig {
    UploadProviderKind kind = UploadProviderKind::tencent;
    QMap<QString, QString> fields;

    // The field trimmed of white space at both ends; nothing when that is empty.
    std::optional<QString> nonEmpty(const QString& key) const;
    // The trimmed field, or the empty text.
    QString trimmed(const QString& key) const;
    // What must never be shown: the key ids, the secrets and each custom
    // header's value.
    QStringList credentials() const;
};
