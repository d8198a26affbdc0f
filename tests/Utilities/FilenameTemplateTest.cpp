/*
 * Checks how a file name is made from a template: tokens in braces are replaced, characters unfit
 * for a name become dashes, long bases are cut, and the extension is added without doubling a
 * matching one. The running and daily counters live in the user defaults under one key per output
 * kind, and the last argument of fileName decides whether the values used are written back. Tests
 * that depend on this state open a ScopedDefaults first and then seed or read the store through
 * db().
 */
#include "Utilities/FilenameTemplate.h"

#include "Utilities/Defaults.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using FilenameTemplate::OutputKind;

// 14 March 2025, 09:05:07 local time; 1440 x 900 pixels.
const QDateTime kDate(QDate(2025, 3, 14), QTime(9, 5, 7));
const FilenameTemplate::Context kImageContext { kDate, QSizeF(1440, 900) };

// The stored state every row starts from: running counter 41, daily counter 6 of an earlier day.
void storeCounters(InMemoryUserDefaults& db)
{
    db.setInteger(u"filenameCounter.image"_qs, 41);
    db.setInteger(u"filenameDailyCounter.image"_qs, 6);
    // This is the day before kDate. Because it differs from the day of the capture, the daily
    // counter starts over at 1 instead of going on to 7.
    db.setString(u"filenameDailyCounterDay.image"_qs, u"20250313"_qs);
}

struct NameCase {
    QString templateText;
    QString fileExtension;
    QString expected; // a pattern when it starts with '^'
};

// With 41 stored, {counter} gives 42. The number after the colon is a width filled up with zeros:
// 3 gives 042, and 20 is held at 8 digits. A width with a blank, a minus sign or a second width
// behind it is ignored, yet +3 counts as 3. Token names are case-sensitive, and an unknown one
// such as {Date} stays as text without its braces.
const NameCase kNames[] = {
    { u"vistel-{date}-{time}"_qs, u"png"_qs, u"vistel-250314-090507.png"_qs },
    { u"{yyyy}-{MM}-{dd} {HH}.{mm}.{ss}"_qs, u"png"_qs, u"2025-03-14-09.05.07.png"_qs },
    { u"{yy}"_qs, u"png"_qs, u"25.png"_qs },
    { u"shot-{width}x{height}"_qs, u"png"_qs, u"shot-1440x900.png"_qs },
    { u"{type}-{counter:3}"_qs, u"png"_qs, u"screenshot-042.png"_qs },
    { u"{daily:2}-{daily}"_qs, u"png"_qs, u"01-1.png"_qs },
    { u"{counter:20}"_qs, u"png"_qs, u"00000042.png"_qs },
    { u"{counter: 3}"_qs, u"png"_qs, u"42.png"_qs },
    { u"{counter:+3}"_qs, u"png"_qs, u"042.png"_qs },
    { u"{counter:-3}"_qs, u"png"_qs, u"42.png"_qs },
    { u"{counter:3:4}"_qs, u"png"_qs, u"42.png"_qs },
    { u"{counter:}"_qs, u"png"_qs, u"42.png"_qs },
    { u"{:counter:3}"_qs, u"png"_qs, u"042.png"_qs },
    { u"{ counter }"_qs, u"png"_qs, u"42.png"_qs },
    { u"x{}{::}{ }y"_qs, u"png"_qs, u"xy.png"_qs },
    { u"{rand}"_qs, u"png"_qs, u"^[0-9a-f]{4}\\.png$"_qs },
    { u"{rand:20}"_qs, u"png"_qs, u"^[0-9a-f]{8}\\.png$"_qs },
    { u"{rand:1}"_qs, u"png"_qs, u"^[0-9a-f]\\.png$"_qs },
    { u"my/file:name"_qs, u"png"_qs, u"my-file-name.png"_qs },
    { u"  .hidden  "_qs, u"png"_qs, u"hidden.png"_qs },
    { u"{date"_qs, u"png"_qs, u"date.png"_qs },
    { u"{Date}"_qs, u"png"_qs, u"Date.png"_qs },
    { u"{x:3}"_qs, u"png"_qs, u"x.png"_qs },
    { u"{counter}-{counter:4}"_qs, u"png"_qs, u"42-0042.png"_qs },
    { u"report.PNG"_qs, u"png"_qs, u"report.png"_qs },
    { u"report.png"_qs, u"png"_qs, u"report.png"_qs },
    { u"report.png.png"_qs, u"png"_qs, u"report.png.png"_qs },
    { u"shot.jpg"_qs, u"compressed.png"_qs, u"shot.compressed.png"_qs },
    { u"shot.Compressed.PNG"_qs, u"compressed.png"_qs, u"shot.compressed.png"_qs },
    { u"shot.jpg"_qs, u"png"_qs, u"shot.jpg.png"_qs },
    { u"a -b"_qs, u"png"_qs, u"a--b.png"_qs },
    { u"a \t/\\:?b"_qs, u"png"_qs, u"a-b.png"_qs },
    { u"{a{b}"_qs, u"png"_qs, u"a-b.png"_qs },
    { u"../.."_qs, u"png"_qs, u"vistel.png"_qs },
    { u""_qs, u"png"_qs, u"vistel.png"_qs },
    { u"a%b*c|d\"e<f>g#h&i[j]k"_qs, u"png"_qs, u"a-b-c-d-e-f-g-h-i-j-k.png"_qs },
    { u"new\nline\u0007bell"_qs, u"png"_qs, u"new-line-bell.png"_qs },
    { u"evil\u202Egnp.exe"_qs, u"png"_qs, u"evil-gnp.exe.png"_qs },
    { u"Übersicht 😀 日本"_qs, u"png"_qs, u"Übersicht-😀-日本.png"_qs },
};

TEST(FilenameTemplate, NamesAFixedCaptureAsTheTemplateSays)
{
    for (const NameCase& c : kNames) {
        TestSupport::ScopedDefaults defaults;
        // Seeded again for each row because consuming stores the counters: carried over, the next
        // row with {counter} would give 43 instead of 42.
        storeCounters(defaults.db());
        const QString name
            = FilenameTemplate::fileName(OutputKind::image, c.templateText, kImageContext, c.fileExtension, true);
        // Random digits cannot be compared literally, so these rows are matched as a pattern for
        // length and alphabet.
        if (c.expected.startsWith(QLatin1Char('^'))) {
            EXPECT_TRUE(QRegularExpression(c.expected).match(name).hasMatch())
                << c.templateText.toStdString() << " gave " << name.toStdString();
        } else {
            EXPECT_EQ(name.toStdString(), c.expected.toStdString()) << c.templateText.toStdString();
        }
    }
}

TEST(FilenameTemplate, ARenderingTakesEachCounterOnceAndStoresItOnlyWhenConsumed)
{
    TestSupport::ScopedDefaults defaults;
    auto& db = defaults.db();
    storeCounters(db);
    const QString tmpl = u"{counter}-{counter:3}-{daily}-{daily:2}"_qs;

    // The preview runs twice because a first one that stored its values would make the second
    // start at 43.
    for (int preview = 0; preview < 2; ++preview) {
        EXPECT_EQ(FilenameTemplate::fileName(OutputKind::image, tmpl, kImageContext, u"png"_qs, false),
            u"42-042-1-01.png"_qs);
    }
    EXPECT_EQ(db.integerForKey(u"filenameCounter.image"_qs), 41);
    EXPECT_EQ(db.stringForKey(u"filenameDailyCounterDay.image"_qs), u"20250313"_qs);

    // Consuming gives the same name as the previews and only then moves the store: the counter to
    // 42, the daily counter to 1 and the day to that of the capture.
    EXPECT_EQ(
        FilenameTemplate::fileName(OutputKind::image, tmpl, kImageContext, u"png"_qs, true), u"42-042-1-01.png"_qs);
    EXPECT_EQ(db.integerForKey(u"filenameCounter.image"_qs), 42);
    EXPECT_EQ(db.integerForKey(u"filenameDailyCounter.image"_qs), 1);
    EXPECT_EQ(db.stringForKey(u"filenameDailyCounterDay.image"_qs), u"20250314"_qs);
    // The stored day now equals the capture's day, so the daily counter goes on to 2 instead of
    // starting over.
    EXPECT_EQ(
        FilenameTemplate::fileName(OutputKind::image, tmpl, kImageContext, u"png"_qs, true), u"43-043-2-02.png"_qs);

    // Recordings count in their own scope.
    EXPECT_EQ(FilenameTemplate::fileName(OutputKind::recording, u"{type}-{counter}"_qs,
                  FilenameTemplate::Context { kDate, std::nullopt }, u"mp4"_qs, true),
        u"recording-1.mp4"_qs);
    EXPECT_EQ(db.integerForKey(u"filenameCounter.image"_qs), 43);
}

TEST(FilenameTemplate, RandomTokensDrawAfresh)
{
    TestSupport::ScopedDefaults defaults;
    const QString name
        = FilenameTemplate::fileName(OutputKind::image, u"{rand:8}_{rand:8}"_qs, kImageContext, u"png"_qs, false);
    // Eight digits, an underscore, eight digits and ".png" make 21 characters. The slices below
    // rely on this layout, with the second number starting at index 9.
    ASSERT_EQ(name.size(), 8 + 1 + 8 + 4);
    EXPECT_NE(name.left(8), name.mid(9, 8));
}

TEST(FilenameTemplate, SettingsTemplatesAndFallbacks)
{
    TestSupport::ScopedDefaults defaults;
    EXPECT_EQ(
        FilenameTemplate::imageFileName(u"png"_qs, QSizeF(1440, 900), kDate, true), u"vistel-250314-090507.png"_qs);
    EXPECT_EQ(FilenameTemplate::recordingFileName(u"mp4"_qs, kDate, true), u"vistel-rec-250314-090507.mp4"_qs);

    // A recording has no size, so {width} is replaced by nothing. That leaves " rec- ", and
    // trimming the blanks and the dash gives rec.
    defaults.db().setString(u"recordingFilenameTemplate"_qs, u" rec-{width} "_qs);
    EXPECT_EQ(FilenameTemplate::recordingFileName(u"gif"_qs, kDate, false), u"rec.gif"_qs);
    // Here the whole base is empty after replacement, so the fallback for recordings is used,
    // which differs from the one for images.
    defaults.db().setString(u"recordingFilenameTemplate"_qs, u"{width}"_qs);
    EXPECT_EQ(FilenameTemplate::recordingFileName(u"mp4"_qs, kDate, false), u"vistel-rec.mp4"_qs);
    defaults.db().setString(u"imageFilenameTemplate"_qs, u"{width}x{height}"_qs);
    EXPECT_EQ(FilenameTemplate::imageFileName(u"png"_qs, std::nullopt, kDate, false), u"x.png"_qs);
    // Sizes are rounded to whole pixels: 2.5 becomes 3 and 899.4 becomes 899.
    EXPECT_EQ(FilenameTemplate::imageFileName(u"png"_qs, QSizeF(2.5, 899.4), kDate, false), u"3x899.png"_qs);
}

TEST(FilenameTemplate, LongBasesAreCutAt120Characters)
{
    EXPECT_EQ(
        FilenameTemplate::sanitizeBase(QString(200, QLatin1Char('a')), u"vistel"_qs), QString(120, QLatin1Char('a')));
    // The cut is not trimmed again.
    const QString dashed = QString(119, QLatin1Char('a')) + u"-b"_qs;
    // The 119 letters and the dash fill the 120 places and only the b is lost. The dash stays at
    // the end, although trimming before the cut would have removed one there.
    EXPECT_EQ(FilenameTemplate::sanitizeBase(dashed, u"vistel"_qs), QString(119, QLatin1Char('a')) + u"-"_qs);
    // A character made of several code points is kept whole.
    const QString flag = u"🇫🇷"_qs;
    // The flag is two code points and four UTF-16 units. It counts as the 120th character, so the
    // result has a QString size of 123.
    const QString withFlag = QString(119, QLatin1Char('a')) + flag + u"zzz"_qs;
    EXPECT_EQ(FilenameTemplate::sanitizeBase(withFlag, u"vistel"_qs), QString(119, QLatin1Char('a')) + flag);
    // The fallback is returned as given.
    EXPECT_EQ(FilenameTemplate::sanitizeBase(u" ._- "_qs, u"a/b"_qs), u"a/b"_qs);
}

TEST(FilenameTemplate, StripsOnlyOneMatchingExtension)
{
    struct Case {
        const char16_t* base;
        const char16_t* extension;
        const char16_t* expected;
    };
    // The dot is part of the match, so a bare "png" stays. For compressed.png, other image endings
    // such as .JPEG go as well, while .gif is kept for mp4.
    const Case cases[] = {
        { u"x.compressed.png", u"compressed.png", u"x" },
        { u"x.JPEG", u"compressed.png", u"x" },
        { u"x.png.png", u"png", u"x.png" },
        { u"x.gif", u"mp4", u"x.gif" },
        { u"x.MP4", u"mp4", u"x" },
        { u"png", u"png", u"png" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilenameTemplate::stripMatchingExtension(QString::fromUtf16(c.base), QString::fromUtf16(c.extension)),
            QString::fromUtf16(c.expected));
    }
}

} // namespace
