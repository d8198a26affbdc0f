/*
 * Checks the list of font families offered to the user and the preview title made for each name.
 * Sorting is tested on fixed lists, while the other tests run over the families installed on the
 * machine and therefore compute what they expect from QFontDatabase. Families and titles are
 * returned by reference, and repeated calls must give the same object.
 */
#include "Utilities/FontCatalog.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(FontCatalogTest, SortsLikeAFileManagerAndHidesDotNames)
{
    struct Case {
        QStringList available;
        QStringList expected;
    };
    // Numbers inside names compare by value, so "font 2" comes before "Font 10". Names that differ
    // only in case keep the order they came in, which the two rows with "Same" and "same" show
    // from both sides.
    const Case cases[] = {
        { { "Font 10", ".Hidden", "font 2", "Alpha" }, { "Alpha", "font 2", "Font 10" } },
        { { "Same", "same", "Beta" }, { "Beta", "Same", "same" } },
        { { "same", "Same" }, { "same", "Same" } },
        { { ".A", ".B" }, {} },
        { { "Émile", "Eve", "Zed" }, { "Émile", "Eve", "Zed" } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontCatalog::sortedVisibleFamilies(c.available), c.expected)
            << c.available.join(QLatin1Char('|')).toStdString();
    }
}

TEST(FontCatalogTest, InstalledMeansExactlyOneOfTheFamilies)
{
    const QStringList& families = FontCatalog::families();
    ASSERT_FALSE(families.isEmpty());
    // Equal addresses show that the list is kept and not built anew on each call.
    EXPECT_EQ(&families, &FontCatalog::families());
    for (const QString& family : families) {
        EXPECT_FALSE(family.startsWith(QLatin1Char('.')));
        EXPECT_TRUE(FontCatalog::isInstalled(family));
    }
    // Case counts: a family with small letters is not installed in capitals.
    const auto mixed = std::find_if(
        families.begin(), families.end(), [](const QString& family) { return family.toUpper() != family; });
    // This must stop the test, since the next line dereferences the iterator.
    ASSERT_NE(mixed, families.end());
    EXPECT_FALSE(FontCatalog::isInstalled(mixed->toUpper()));
    EXPECT_FALSE(FontCatalog::isInstalled(QStringLiteral("No Such Family 4711")));
    EXPECT_FALSE(FontCatalog::isInstalled(QString()));
}

// A style counts as bold by its flag or by a weight of at least QFont::Bold, so heavier faces
// count too. A family without styles gives false.
bool hasBoldStyle(const QString& family)
{
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(), [&family](const QString& style) {
        return QFontDatabase::bold(family, style) || QFontDatabase::weight(family, style) >= QFont::Bold;
    });
}

TEST(FontCatalogTest, PreviewTitleUsesTheFamilysOwnFace)
{
    for (const QString& family : FontCatalog::families()) {
        const FontCatalog::PreviewTitle& title = FontCatalog::previewTitle(family);
        EXPECT_EQ(&title, &FontCatalog::previewTitle(family));
        EXPECT_EQ(title.text, family);
        EXPECT_DOUBLE_EQ(title.font.pointSizeF(), 13.0);
        EXPECT_EQ(title.font.family(), family);
        EXPECT_EQ(title.font.weight(), hasBoldStyle(family) ? QFont::Bold : QFont::Normal) << family.toStdString();
    }
}

TEST(FontCatalogTest, FontNameAndUnknownNameTitles)
{
    // A font's own name, family and style, that is not itself a family.
    for (const QString& family : FontCatalog::families()) {
        const QStringList styles = QFontDatabase::styles(family);
        // If "X Bold" were itself a family, the lookup would find it as one and not split it into
        // family and style.
        if (!styles.contains(QStringLiteral("Bold")) || FontCatalog::isInstalled(family + QStringLiteral(" Bold"))) {
            continue;
        }
        const FontCatalog::PreviewTitle& title = FontCatalog::previewTitle(family + QStringLiteral(" Bold"));
        EXPECT_EQ(title.font.family(), family);
        EXPECT_TRUE(title.font.bold());
        break;
    }
    // Unknown and empty names keep their text but are shown in the general system font, in bold.
    for (const QString& name : { QStringLiteral("No Such Family 4711"), QString() }) {
        const FontCatalog::PreviewTitle& title = FontCatalog::previewTitle(name);
        EXPECT_EQ(title.text, name);
        EXPECT_EQ(title.font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        EXPECT_EQ(title.font.weight(), QFont::Bold);
        EXPECT_DOUBLE_EQ(title.font.pointSizeF(), 13.0);
    }
}

} // namespace
