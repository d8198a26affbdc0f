/*
 * Checks how crash reports are recognised, how the newest is found, how they are deleted and how
 * their text is made readable. Each test gets a temporary main folder with a Retired folder
 * inside, fills them with files of chosen name, content and modification time, and hands the
 * folders or a file path to CrashLogReader. Files that must not count are mixed in with the
 * reports, so a rule that is too loose shows up as a wrong winner or a lost file.
 */
#include "Update/CrashLogReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CrashLogReaderTest : public ::testing::Test {
protected:
    // mkpath creates the parents as well, so the main folder exists after this too.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(retired())); }
    QString main() const { return root_.filePath(QStringLiteral("crashes")); }
    QString retired() const { return main() + QStringLiteral("/Retired"); }
    QStringList dirs() const { return { main(), retired() }; }

    // The default time is fixed, so which file is newest never depends on how fast the test runs.
    QString write(const QString& dir, const QString& name, const QByteArray& content,
        const QDateTime& modified = QDateTime::fromSecsSinceEpoch(1'700'000'000))
    {
        const QString path = QDir(dir).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The time is set after the content is written and closed, since a later write would
        // change it again. ReadWrite opens the file without truncating it, where WriteOnly would
        // empty it.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }

    QTemporaryDir root_;
};

TEST_F(CrashLogReaderTest, OnlyTheProgramsReportsCountInAnyExtensionCase)
{
    struct Case {
        const char* name;
        bool counts;
    };
    // The extension matches in any case, but the prefix does not: "Vistel-g.ips" fails on its
    // capital and "vistel.ips" on the missing hyphen.
    const Case cases[] = {
        { "vistel-2026-01-01-000000.crash", true },
        { "vistel-a.ips", true },
        { "vistel-b.IPS", true },
        { "vistel-c.Crash", true },
        { "vistel-d.diag", false },
        { "vistel-e.txt", false },
        { "other-f.ips", false },
        { "Vistel-g.ips", false },
        { "vistel.ips", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CrashLogReader::isReportName(QLatin1String(c.name)), c.counts) << c.name;
    }
}

TEST_F(CrashLogReaderTest, TheNewestReportWinsAndTiesGoToTheMainFolder)
{
    const QDateTime older = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    const QDateTime newer = older.addSecs(60);
    write(main(), QStringLiteral("vistel-old.crash"), "old", older);
    // This file and the hidden one are 600 seconds newer than the retired report, so either would
    // win if it were taken for a report.
    write(main(), QStringLiteral("vistel-new.txt"), "not a report", newer.addSecs(600));
    write(main(), QStringLiteral(".vistel-hidden.crash"), "hidden", newer.addSecs(600));
    const QString inRetired = write(retired(), QStringLiteral("vistel-retired.ips"), "x", newer);
    auto latest = CrashLogReader::latestCrashFile(dirs());
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->path, inRetired);
    EXPECT_EQ(latest->date, newer);

    // Has the same time as the retired report, so only the folder can decide.
    const QString inMain = write(main(), QStringLiteral("vistel-tie.crash"), "tie", newer);
    latest = CrashLogReader::latestCrashFile(dirs());
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->path, inMain);
}

TEST_F(CrashLogReaderTest, MissingFoldersGiveNothingAndDeleteNothing)
{
    const QStringList missing { root_.filePath(QStringLiteral("none")),
        root_.filePath(QStringLiteral("none/Retired")) };
    EXPECT_EQ(CrashLogReader::latestCrashFile(missing), std::nullopt);
    CrashLogReader::deleteAllLogs(missing);
    // The fixture's own folders exist but are empty, which gives the same answer as missing ones.
    EXPECT_EQ(CrashLogReader::latestCrashFile(dirs()), std::nullopt);
}

TEST_F(CrashLogReaderTest, DeletingRemovesOnlyReportsInBothFolders)
{
    write(main(), QStringLiteral("vistel-1.crash"), "a");
    write(retired(), QStringLiteral("vistel-2.IPS"), "b");
    // One file fails on its extension, the other on its prefix; both must outlive the deletion.
    const QString notes = write(main(), QStringLiteral("vistel-notes.txt"), "keep");
    const QString foreign = write(main(), QStringLiteral("other-3.crash"), "keep");
    CrashLogReader::deleteAllLogs(dirs());
    EXPECT_EQ(CrashLogReader::latestCrashFile(dirs()), std::nullopt);
    EXPECT_TRUE(QFile::exists(notes));
    EXPECT_TRUE(QFile::exists(foreign));
}

TEST_F(CrashLogReaderTest, IpsReportsArePrettyPrintedOnlyWhenBothPartsParse)
{
    const QByteArray header = R"({"app_name":"vistel","timestamp":"2026-03-07 10:00:00","url":"a/b"})";
    // The pid is 2^53 + 1, which a double cannot hold: a parser going through double would print
    // 9007199254740992. The keys are out of order on purpose, as the output sorts them.
    const QByteArray body = R"({"pid":9007199254740993,"b":[1,2],"a":{"z":true,"c":null}})";
    const QString pretty
        = CrashLogReader::readableText(write(main(), QStringLiteral("vistel-x.ips"), header + "\n" + body));
    // Four spaces per level, a blank line between the two parts, no newline at the end, and the
    // slash in "a/b" left unescaped.
    const QString expected = QStringLiteral("{\n"
                                            "    \"app_name\": \"vistel\",\n"
                                            "    \"timestamp\": \"2026-03-07 10:00:00\",\n"
                                            "    \"url\": \"a/b\"\n"
                                            "}\n"
                                            "\n"
                                            "{\n"
                                            "    \"a\": {\n"
                                            "        \"c\": null,\n"
                                            "        \"z\": true\n"
                                            "    },\n"
                                            "    \"b\": [\n"
                                            "        1,\n"
                                            "        2\n"
                                            "    ],\n"
                                            "    \"pid\": 9007199254740993\n"
                                            "}");
    EXPECT_EQ(pretty.toStdString(), expected.toStdString());

    struct Case {
        const char* name;
        QByteArray content;
    };
    // Each of these must come back as it was written: a body that does not parse, a header that
    // does not parse, a header with no body, a body that is valid JSON but a bare number, and
    // well-formed parts in a file that is not .ips.
    const Case unchanged[] = {
        { "vistel-badbody.ips", header + "\n{\"pid\": 1,,}" },
        { "vistel-badheader.ips", "not json\n" + body },
        { "vistel-oneline.ips", header },
        { "vistel-scalar.ips", header + "\n42" },
        { "vistel-plain.crash", header + "\n" + body },
    };
    for (const Case& c : unchanged) {
        EXPECT_EQ(
            CrashLogReader::readableText(write(main(), QLatin1String(c.name), c.content)), QString::fromUtf8(c.content))
            << c.name;
    }
}

TEST_F(CrashLogReaderTest, UnreadableAndLegacyTextStillGiveSomething)
{
    // The bytes e9 and e2 are Latin-1 letters. In UTF-8 each would start a longer sequence that
    // the next character breaks off, so each becomes one replacement character and the text around
    // it survives.
    const QString latin1 = write(main(), QStringLiteral("vistel-latin.crash"), "caf\xe9 cr\xe2sh");
    EXPECT_EQ(CrashLogReader::readableText(latin1), QStringLiteral("caf\uFFFD cr\uFFFDsh"));
    // A file that cannot be opened gives empty text rather than an error.
    EXPECT_EQ(CrashLogReader::readableText(main() + QStringLiteral("/vistel-missing.crash")), QString());
}

} // namespace
