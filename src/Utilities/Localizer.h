#pragma once

#include "Utilities/AppLanguage.h"

#include <QString>
#include <QStringList>

// Turns a localisation key into the text of the current interface language.
// Each language's table is every JSON file (a flat object key -> text) in its
// folder under :/i18n/, merged; a run from a development tree also finds the
// tables under resources/i18n/ of the working directory.
namespace Localizer {

// The text of the key in the current language, else in English, else the key
// itself. Safe from any thread; reads the language setting on every call.
QString string(const QString& key);

// The text of the key in the given language, or the missing marker when the
// language's table lacks it.
QString lookup(AppLanguage language, const QString& key);

// Returned for an absent key, so that a text that equals its key can be told
// from a missing one: NUL, "vistel.l10n.missing", NUL.
const QString& missingMarker();

// Where tables are looked for, in order: the compiled-in folder and the
// development tree's folder. Each holds one folder per language.
struct TableRoots {
    QString bundled;
    QString sourceTree;
};

TableRoots defaultTableRoots();

// Replaces the table roots and forgets every loaded table for as long as it
// lives (tests).
class ScopedTableRoots {
public:
    explicit ScopedTableRoots(TableRoots roots);
    ~ScopedTableRoots();
    ScopedTableRoots(const ScopedTableRoots&) = delete;
    ScopedTableRoots& operator=(const ScopedTableRoots&) = delete;

private:
    TableRoots previous_;
};

} // namespace Localizer
