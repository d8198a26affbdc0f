/*
 * Lists the font families for a menu and makes a preview title for each name on demand. Everything
 * is kept in one process-wide Caches object: families() fills the sorted list and the lookup set
 * together on first use, isInstalled() goes through it before reading the set, and previewTitle()
 * adds one entry per name asked for. Entries are never removed or replaced, so the references
 * handed out stay valid. There is no locking.
 */
#include "Utilities/FontCatalog.h"

#include <QCollator>
#include <QFontDatabase>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

namespace FontCatalog {

namespace {

constexpr qreal kTitlePointSize = 13.0;

struct Caches {
    // An optional rather than an empty list marks "not built yet", so a system without families is
    // not queried again.
    std::optional<QStringList> families;
    QSet<QString> installed;
    // Titles sit behind pointers because the hash may move its values when it grows, while
    // previewTitle() returns references to them.
    QHash<QString, std::shared_ptr<const PreviewTitle>> titles;
};

Caches& caches()
{
    static Caches instance;
    return instance;
}

QFont titleFont(const QString& name)
{
    if (!name.isEmpty()) {
        // Asks Qt's full list, not the filtered cache, so a family hidden from the menu still gets
        // its own face.
        if (QFontDatabase::families().contains(name)) {
            const QStringList styles = QFontDatabase::styles(name);
            // Bold is requested only where some style of the family really is bold; other families
            // use their normal weight.
            const bool hasBold = std::any_of(styles.begin(), styles.end(), [&name](const QString& style) {
                return QFontDatabase::bold(name, style) || QFontDatabase::weight(name, style) >= QFont::Bold;
            });
            QFont font(name);
            font.setPointSizeF(kTitlePointSize);
            font.setWeight(hasBold ? QFont::Bold : QFont::Normal);
            return font;
        }
        // A font's own name: a family followed by one of its styles.
        for (const QString& family : QFontDatabase::families()) {
            // Family names can be prefixes of each other. For "Foo Bar Bold", the family "Foo"
            // would need a style "Bar Bold"; without one the search goes on and can find "Foo Bar"
            // with "Bold".
            if (!name.startsWith(family + QLatin1Char(' '))) {
                continue;
            }
            const QString style = name.mid(family.size() + 1);
            if (QFontDatabase::styles(family).contains(style)) {
                QFont font = QFontDatabase::font(family, style, 13);
                font.setPointSizeF(kTitlePointSize);
                return font;
            }
        }
    }
    // An empty or unknown name ends up here with the system font, so the caller gets a usable
    // title font in every case.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(kTitlePointSize);
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

QStringList sortedVisibleFamilies(const QStringList& available)
{
    QStringList visible;
    for (const QString& family : available) {
        if (!family.startsWith(QLatin1Char('.'))) {
            visible.append(family);
        }
    }
    // The POSIX locale would compare code points; names still want the
    // standard order there.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    QCollator collator(locale);
    // Puts "Font 2" before "Font 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(visible.begin(), visible.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return visible;
}

const QStringList& families()
{
    Caches& c = caches();
    if (!c.families) {
        // Qt already reports each family under its localised name.
        c.families = sortedVisibleFamilies(QFontDatabase::families());
        c.installed = QSet<QString>(c.families->begin(), c.families->end());
    }
    return *c.families;
}

bool isInstalled(const QString& familyName)
{
    // Called for its side effect: the set is empty until the list has been built.
    families();
    return caches().installed.contains(familyName);
}

const PreviewTitle& previewTitle(const QString& familyName)
{
    Caches& c = caches();
    if (const auto it = c.titles.constFind(familyName); it != c.titles.constEnd()) {
        return **it;
    }
    auto title = std::make_shared<const PreviewTitle>(PreviewTitle { familyName, titleFont(familyName) });
    c.titles.insert(familyName, title);
    return *title;
}

} // namespace FontCatalog
