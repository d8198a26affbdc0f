#include "Utilities/Localizer.h"

#include "Utilities/DefaultsLanguage.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>
#include <mutex>

namespace {

using Table = QHash<QString, QString>;

struct Tables {
    std::mutex mutex;
    Localizer::TableRoots roots = Localizer::defaultTableRoots();
    // Tables are immutable once loaded and live as long as the process, so a
    // lookup that falls back to English never reloads the chosen language.
    std::map<AppLanguage, std::shared_ptr<const Table>> loaded;
};

Tables& tables()
{
    static Tables instance;
    return instance;
}

// Merges every JSON file of one folder; returns false when the folder holds none.
bool loadFolder(const QString& folder, Table& table)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList({ QStringLiteral("*.json") }, QDir::Files | QDir::Readable, QDir::Name);
    if (files.isEmpty()) {
        return false;
    }
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (it.value().isString()) {
                table.insert(it.key(), it.value().toString());
            }
        }
    }
    return true;
}

std::shared_ptr<const Table> tableFor(AppLanguage language)
{
    Tables& all = tables();
    std::lock_guard lock(all.mutex);
    if (const auto it = all.loaded.find(language); it != all.loaded.end()) {
        return it->second;
    }
    auto table = std::make_shared<Table>();
    const QString folder = textTableFolder(language);
    if (!loadFolder(all.roots.bundled + QLatin1Char('/') + folder, *table) && !all.roots.sourceTree.isEmpty()) {
        // No compiled-in table: a run from a development tree. Failing both,
        // the table stays empty and every key falls back to English.
        loadFolder(all.roots.sourceTree + QLatin1Char('/') + folder, *table);
    }
    all.loaded.emplace(language, table);
    return table;
}

} // namespace

namespace Localizer {

const QString& missingMarker()
{
    static const QString marker = QLatin1Char('\0') + QStringLiteral("vistel.l10n.missing") + QLatin1Char('\0');
    return marker;
}

QString lookup(AppLanguage language, const QString& key)
{
    return tableFor(language)->value(key, missingMarker());
}

QString string(const QString& key)
{
    const AppLanguage language = Defaults::language();
    QString text = lookup(language, key);
    if (text != missingMarker()) {
        return text;
    }
    if (language != AppLanguage::en) {
        text = lookup(AppLanguage::en, key);
        if (text != missingMarker()) {
            return text;
        }
    }
    return key;
}

TableRoots defaultTableRoots()
{
    return { QStringLiteral(":/i18n"), QDir::currentPath() + QStringLiteral("/resources/i18n") };
}

ScopedTableRoots::ScopedTableRoots(TableRoots roots)
{
    Tables& all = tables();
    std::lock_guard lock(all.mutex);
    previous_ = std::exchange(all.roots, std::move(roots));
    all.loaded.clear();
}

ScopedTableRoots::~ScopedTableRoots()
{
    Tables& all = tables();
    std::lock_guard lock(all.mutex);
    all.roots = std::move(previous_);
    all.loaded.clear();
}

} // namespace Localizer
