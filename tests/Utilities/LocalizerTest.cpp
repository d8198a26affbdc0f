/*
 * Checks how a text key is resolved to a text: choose the language, look in its table, then try
 * English, then return the key itself. The lookup tests build small JSON tables in a temporary
 * tree and point the localizer at them, with the stored language and the system's preferred
 * languages set per case. The resource tests instead read the tables compiled into the program and
 * check that they are consistent with each other.
 */
#include "Utilities/Localizer.h"

#include "Utilities/DefaultsLanguage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The assertion ends only this helper when the file can't be opened; the calling SetUp carries on
// with its next line.
void writeTable(const QString& folder, const QString& name, const QJsonObject& table)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(table).toJson());
}

struct LookupCase {
    const char* name;
    // When empty, the setting is left unwritten and the preferred languages decide.
    std::optional<QString> storedLanguage;
    QStringList preferred;
    QString key;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

// Tables in a temporary tree: English split over two files, Japanese and
// traditional Chinese partial, French only in the development tree, Korean
// nowhere.
class LocalizerLookupTest : public ::testing::TestWithParam<LookupCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString bundled = dir_.filePath(QStringLiteral("bundled"));
        const QString sourceTree = dir_.filePath(QStringLiteral("tree"));
        writeTable(bundled + "/en", "core.json",
            { { "both", "Both (en)" }, { "onlyEn", "Only English" }, { "selfKey", "Self in English" } });
        writeTable(bundled + "/en", "editor.json", { { "editorKey", "From the second file" } });
        // "onlyEn" is left out so that it must come from English. "selfKey" has a text equal to
        // its key and "empty" has an empty text; both count as found and must not trigger the
        // fallback.
        writeTable(bundled + "/ja", "core.json", { { "both", "両方" }, { "selfKey", "selfKey" }, { "empty", "" } });
        writeTable(bundled + "/zhTW", "core.json", { { "both", "兩者" } });
        writeTable(sourceTree + "/fr", "core.json", { { "both", "Les deux" } });
        // A bundled folder hides the development folder of the same language completely; the two
        // are not merged key by key. So "onlyEn" in Japanese still gives the English text.
        writeTable(sourceTree + "/ja", "core.json", { { "onlyEn", "never read: ja is bundled" } });
        roots_.emplace(Localizer::TableRoots { bundled, sourceTree });
    }

    QTemporaryDir dir_;
    TestSupport::ScopedDefaults defaults_;
    // Optional because the paths exist only once SetUp has run. Declared last, it is destroyed
    // first, while the temporary folder is still there.
    std::optional<Localizer::ScopedTableRoots> roots_;
};

TEST_P(LocalizerLookupTest, ResolvesLanguageThenFallsBack)
{
    const LookupCase& c = GetParam();
    // Must be in place before the lookup and stay alive through it. In the case
    // "UnknownStoredUsesSystem" the stored "de" is not a supported language, "de-DE" is passed
    // over for the same reason, and "ja-JP" selects Japanese, which gives 両方.
    AppLanguages::ScopedPreferredLanguages preferred(c.preferred);
    if (c.storedLanguage) {
        defaults_.db().setString(QStringLiteral("appLanguage"), *c.storedLanguage);
    }
    EXPECT_EQ(Localizer::string(c.key), c.expected);
}

// The last argument turns each case name into part of the test's name, so the names must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Tables, LocalizerLookupTest,
    ::testing::Values(LookupCase { "SystemTraditionalChinese", std::nullopt, { "zh-Hant-HK" }, "both", "兩者" },
        LookupCase { "UnknownStoredUsesSystem", QString("de"), { "de-DE", "ja-JP" }, "both", "両方" },
        LookupCase { "EnglishFallback", QString("ja"), {}, "onlyEn", "Only English" },
        LookupCase { "KeyWhenNowhere", QString("ja"), {}, "noSuchKey", "noSuchKey" },
        LookupCase { "TextEqualToKeyIsNoMiss", QString("ja"), {}, "selfKey", "selfKey" },
        LookupCase { "EmptyTextStaysEmpty", QString("ja"), {}, "empty", "" },
        LookupCase { "EveryFileOfALanguageMerged", QString("en"), {}, "editorKey", "From the second file" },
        LookupCase { "LanguageWithNoTableUsesEnglish", QString("ko"), {}, "both", "Both (en)" },
        LookupCase { "DevelopmentTreeWhenNotBundled", QString("fr"), {}, "both", "Les deux" },
        LookupCase { "EnglishMissingKey", QString("en"), {}, "noSuchKey", "noSuchKey" }),
    [](const auto& instance) { return std::string(instance.param.name); });

// lookup() searches one language and reports a miss with the marker, without falling back to
// English as string() does. The marker starts with a NUL character, which keeps it apart from
// ordinary text and lets a text equal to its key count as a hit. Being a TEST_F on a parameterized
// fixture, this body must not call GetParam().
TEST_F(LocalizerLookupTest, MarkerSignalsAbsence)
{
    EXPECT_EQ(Localizer::missingMarker().size(), 21);
    EXPECT_EQ(Localizer::missingMarker().front(), QChar(0));
    EXPECT_EQ(Localizer::lookup(AppLanguage::ja, QStringLiteral("onlyEn")), Localizer::missingMarker());
    EXPECT_EQ(Localizer::lookup(AppLanguage::ja, QStringLiteral("selfKey")), QStringLiteral("selfKey"));
}

TEST_F(LocalizerLookupTest, AlternatingLanguagesKeepTheirTables)
{
    defaults_.db().setString(QStringLiteral("appLanguage"), QStringLiteral("ja"));
    // Each round misses in Japanese, reads English, then reads Japanese again. Repeating it shows
    // that using one language's table does not disturb what the other returns.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Localizer::string(QStringLiteral("onlyEn")), QStringLiteral("Only English"));
        EXPECT_EQ(Localizer::string(QStringLiteral("both")), QStringLiteral("両方"));
    }
    // The language changes after tables have been used, so the next lookup must follow the setting
    // and not keep the Japanese table.
    Defaults::setLanguage(AppLanguage::zhTW);
    EXPECT_EQ(Localizer::string(QStringLiteral("both")), QStringLiteral("兩者"));
}

// The program's own tables: every file is a flat key -> text object, every
// folder is one of our languages, no key is given twice in one language (the
// files merge into one table, so the second would silently win), and English
// has every key any language has.
TEST(LocalizerResourcesTest, EnglishCoversEveryKeyOfEveryLanguage)
{
    QSet<QString> folders;
    for (const AppLanguage language : allCases<AppLanguage>()) {
        folders.insert(textTableFolder(language));
    }
    QHash<QString, QSet<QString>> keysByFolder;
    QDirIterator it(QStringLiteral(":/i18n"), { QStringLiteral("*.json") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The language is taken from the file's direct parent folder, so :/i18n/ja/core.json
        // counts towards "ja".
        const QString folder = QFileInfo(path).dir().dirName();
        EXPECT_TRUE(folders.contains(folder)) << path.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << path.toStdString();
        ASSERT_TRUE(doc.isObject()) << path.toStdString();
        const QJsonObject table = doc.object();
        for (auto entry = table.constBegin(); entry != table.constEnd(); ++entry) {
            EXPECT_TRUE(entry.value().isString()) << path.toStdString() << ": " << entry.key().toStdString();
            // Must come before the insert below, otherwise each key would be reported as a repeat
            // of itself. The set spans all files of the folder, so a key in both core.json and
            // editor.json of one language is caught.
            EXPECT_FALSE(keysByFolder[folder].contains(entry.key()))
                << path.toStdString() << " gives " << entry.key().toStdString() << " again";
            keysByFolder[folder].insert(entry.key());
        }
    }
    // Without this, a build with no compiled-in tables would pass, since the loops would have
    // nothing to check.
    ASSERT_FALSE(keysByFolder.value(QStringLiteral("en")).isEmpty());
    for (auto entry = keysByFolder.constBegin(); entry != keysByFolder.constEnd(); ++entry) {
        for (const QString& key : entry.value()) {
            EXPECT_TRUE(keysByFolder.value(QStringLiteral("en")).contains(key))
                << entry.key().toStdString() << " has " << key.toStdString() << " but English does not";
        }
    }
}

TEST(LocalizerResourcesTest, ProgramTablesAreCompiledIn)
{
    // No table roots are replaced here, so the lookups read the program's own tables.
    TestSupport::ScopedDefaults defaults;
    defaults.db().setString(QStringLiteral("appLanguage"), QStringLiteral("en"));
    EXPECT_EQ(Localizer::string(QStringLiteral("copiedToClipboard")), QStringLiteral("Copied to clipboard"));
    defaults.db().setString(QStringLiteral("appLanguage"), QStringLiteral("ja"));
    EXPECT_EQ(Localizer::string(QStringLiteral("copiedToClipboard")), QStringLiteral("クリップボードにコピーしました"));
}

} // namespace
