#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The installed font families for the text tool's font menu. Built once per
// process: fonts installed or removed while the program runs show up after a
// restart. Main thread only.
namespace FontCatalog {

// A menu title: the family's name drawn in a face of that family.
struct PreviewTitle {
    QString text;
    QFont font;
};

// Every visible family, ordered the way a file manager orders names.
const QStringList& families();

// True when the name is exactly one of families().
bool isInstalled(const QString& familyName);

// The title for the family's menu item; the same object on every call for a name.
const PreviewTitle& previewTitle(const QString& familyName);

// Drops hidden families (a leading '.') and sorts the rest stably by name,
// numbers compared by value, case and accents as the user's locale orders them.
QStringList sortedVisibleFamilies(const QStringList& available);

} // namespace FontCatalog
