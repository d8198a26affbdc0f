/*
 * Exercises local recognition from an image to lines, tokens and boxes, with the real Tesseract
 * engine reading drawn text and, in one test, with scripted engine answers. The LocalOCR tests go
 * through OCRService and share one RecordingRecognizer, installed for the whole suite; its
 * counters, guarded by a mutex, let the cancellation test follow the engine from another thread.
 * Tests of bands, idle engines and language packs build their own TesseractTextRecognizer, because
 * they need to choose its band count, timers or pack folder. A test that shares a recogniser has
 * to clear it again, as the slot belongs to the whole process.
 */
#include "Platform/AsyncDeadline.h"
#include "Platform/CancellationError.h"
#include "Platform/Fakes/ManualOneShotTimers.h"
#include "Platform/Linux/TesseractTextRecognizer.h"
#include "Platform/Linux/TextPageBands.h"
#include "Translation/OCRProviderError.h"
#include "Translation/OCRService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Passes recognitions to the real engine and records how each one ended.
class RecordingRecognizer final : public TextRecognizer {
public:
    // Counts the start before the engine runs, then passes the call on. The inner block gives the
    // mutex back first: held during the recognition, it would lock out waitFor(), and finish()
    // would block on it in this very thread.
    QList<Line> recognize(const QImage& image, const CancellationToken& token) override
    {
        {
            std::lock_guard lock(mutex);
            ++started;
            changed.notify_all();
        }
        try {
            QList<Line> lines = engine.recognize(image, token);
            finish(false);
            return lines;
        } catch (const CancellationError&) {
            // A cancellation is recorded and then passed on. Other exceptions go past finish(), so
            // ended counts normal returns and cancellations.
            finish(true);
            throw;
        }
    }

    // Takes the mutex itself, so it must not be called by a thread that already holds it.
    void finish(bool cancelled)
    {
        std::lock_guard lock(mutex);
        ++ended;
        endedByCancellation += cancelled ? 1 : 0;
        changed.notify_all();
    }

    // Waits up to 120 seconds and returns the last value of the predicate, so false means that the
    // time ran out. The predicate runs with the mutex held and may read the counters, but must not
    // call finish().
    template <class Predicate> bool waitFor(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(120), predicate);
    }

    TesseractTextRecognizer engine;
    std::mutex mutex;
    std::condition_variable changed;
    // The counters grow over the whole suite and are not reset, so a test compares them with the
    // values it took at its start.
    int started = 0;
    int ended = 0;
    int endedByCancellation = 0;
};

// Draws black lines on white, two font heights apart. With top 30 and pixelSize 32 the baselines
// lie at 62 and 126. Lines that run past the bottom are clipped without an error, so the size has
// to fit the text.
QImage page(QSize size, const QStringList& lines, int pixelSize, int top = 30)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // One font for both Latin and Chinese text. Qt quietly picks another font when this one is not
    // installed, which can change what the engine reads.
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText() places the baseline at y, not the top of the letters, so the font height is added
    // to the margin.
    int y = top + pixelSize;
    for (const QString& line : lines) {
        painter.drawText(30, y, line);
        y += pixelSize * 2;
    }
    return image;
}

class LocalOCR : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto recognizer = std::make_unique<RecordingRecognizer>();
        // The raw pointer is taken before ownership moves away; the tests use it to reach the
        // counters until TearDownTestSuite.
        recognizer_ = recognizer.get();
        TextRecognizer::setShared(std::move(recognizer));
    }
    static void TearDownTestSuite() { TextRecognizer::setShared(nullptr); }

    static OCRResult recognize(const QImage& image)
    {
        // Goes through the service and not straight to the recogniser, so the split into tokens is
        // tested as well. The empty configuration is enough, as local recognition needs no key or
        // endpoint.
        return OCRService::recognizeResult(image, OCRProviderKind::apple, OCRProviderConfig());
    }

    static RecordingRecognizer* recognizer_;
};

RecordingRecognizer* LocalOCR::recognizer_ = nullptr;

QStringList tokenTexts(const RecognizedTextLine& line)
{
    QStringList texts;
    for (const auto& token : line.tokens) {
        texts.append(token.text);
    }
    return texts;
}

} // namespace

TEST_F(LocalOCR, RecognisesLatinAndCJKWithOneTokenPerCJKCharacter)
{
    // At 48 pixels the baseline lies at 30 + 48 = 78 of 200 pixels, which is 0.61 when measured
    // from the bottom.
    const OCRResult result = recognize(page(QSize(600, 200), { QStringLiteral("Hello world 你好") }, 48));
    EXPECT_EQ(result.provider, OCRProviderKind::apple);
    ASSERT_EQ(result.lines.size(), 1);
    const RecognizedTextLine& line = result.lines.first();
    EXPECT_EQ(tokenTexts(line), (QStringList { "Hello", "world", "你", "好" })) << line.text.toStdString();
    EXPECT_EQ(result.text, line.text);
    // The text stands in the top half of the image: with the origin at the
    // bottom left, its boxes lie above y = 0.5.
    EXPECT_GT(line.boundingBox.y(), 0.4);
    // The text starts at pixel 30 of 600, which is 0.05 of the width.
    EXPECT_LT(line.boundingBox.x(), 0.1);
    double previousRight = 0;
    for (const auto& token : line.tokens) {
        // The line box is widened by 0.01 on each side, so that rounding does not push a token out
        // of it.
        EXPECT_TRUE(line.boundingBox.adjusted(-0.01, -0.01, 0.01, 0.01).contains(token.boundingBox))
            << token.text.toStdString();
        // Tokens must run from left to right; neighbours may overlap by 0.005 of the width, which
        // is 3 pixels here.
        EXPECT_GE(token.boundingBox.left(), previousRight - 0.005) << token.text.toStdString();
        previousRight = token.boundingBox.right();
    }
}

TEST_F(LocalOCR, ReadsPagesTopToBottom)
{
    const struct {
        QStringList lines;
        QStringList expected;
    } pages[] = {
        { { QStringLiteral("First line"), QStringLiteral("Second line") },
            { QStringLiteral("First line"), QStringLiteral("Second line") } },
        { { QStringLiteral("你好世界"), QStringLiteral("中文文字") },
            { QStringLiteral("你好世界"), QStringLiteral("中文文字") } },
    };
    for (const auto& p : pages) {
        const OCRResult result = recognize(page(QSize(420, 200), p.lines, 32));
        QStringList texts;
        for (const auto& line : result.lines) {
            texts.append(line.text);
        }
        EXPECT_EQ(texts, p.expected);
        EXPECT_EQ(result.text, p.expected.join(QLatin1Char('\n')));
    }
}

TEST_F(LocalOCR, BlankAndMissingImages)
{
    // An empty page and a missing one are different cases: the first gives a result with no text
    // and no lines, the second an image error.
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const OCRResult result = recognize(blank);
    EXPECT_EQ(result.text, QString());
    EXPECT_TRUE(result.lines.isEmpty());
    EXPECT_EQ(result.provider, OCRProviderKind::apple);

    try {
        recognize(QImage());
        FAIL() << "a missing image must fail";
    } catch (const OCRProviderError& error) {
        EXPECT_EQ(error.errorCase(), OCRProviderError::Case::image);
    }
    // For the same blank page analyzeText() returns no value, where recognizeResult() returned an
    // empty result.
    EXPECT_FALSE(OCRService::analyzeText(blank).has_value());
}

TEST_F(LocalOCR, BandsOfAPageReadAsTheWholePageDoes)
{
    QStringList lines;
    for (int i = 0; i < 16; ++i) {
        // Every third line mixes Chinese and Japanese, namely 2, 5, 8, 11 and 14, so that both
        // scripts are spread over the page.
        lines.append(i % 3 == 2 ? QStringLiteral("第%1行 中文文字和日本語のテキスト").arg(i)
                                : QStringLiteral("Line %1 of a page read in bands, quickly").arg(i));
    }
    // The first baseline is at 10 + 24 = 34 and the last at 34 + 15 * 48 = 754, so all 16 lines
    // fit into the 820 pixels.
    const QImage image = page(QSize(900, 820), lines, 24, 10);
    // A precondition of the comparison: if the page did not split into three bands, the second
    // recogniser would prove nothing about bands.
    ASSERT_EQ(TextPageBands::split(image.convertToFormat(QImage::Format_Grayscale8), 3).size(), 3);

    TesseractTextRecognizer whole(TesseractTextRecognizer::defaultLanguages(), 1);
    TesseractTextRecognizer banded(TesseractTextRecognizer::defaultLanguages(), 3);
    const QList<TextRecognizer::Line> expected = whole.recognize(image, CancellationToken());
    const QList<TextRecognizer::Line> actual = banded.recognize(image, CancellationToken());
    ASSERT_EQ(actual.size(), expected.size());
    // Also compares with the number of lines drawn, so that the test does not pass when both runs
    // miss the same line.
    ASSERT_EQ(expected.size(), lines.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << i;
        // Boxes found in a band have to come back in coordinates of the whole page; a lost offset
        // would show here even though the text agrees.
        EXPECT_EQ(actual[i].boundingBox, expected[i].boundingBox) << i;
        EXPECT_EQ(actual[i].unitBoxes, expected[i].unitBoxes) << i;
    }
}

TEST_F(LocalOCR, CancellingReturnsAtOnceAndStopsTheEngine)
{
    QStringList lines;
    for (int i = 0; i < 24; ++i) {
        lines.append(QStringLiteral("Line %1 of a long page 文字 that keeps the engine busy for a while").arg(i));
    }
    // A large page with 24 lines, the last baseline at 30 + 23 * 40 = 950 of 1080, gives the
    // engine enough work to be still running when the cancellation comes.
    const QImage image = page(QSize(1920, 1080), lines, 20, 10);
    const int endedBefore = recognizer_->ended;
    const int startedBefore = recognizer_->started;
    CancellationToken caller;
    std::thread canceller([&] {
        // Cancelling waits until the recogniser has been entered; a token cancelled earlier would
        // test no more than a refusal to start. If the wait runs out it cancels all the same, so
        // the thread ends.
        recognizer_->waitFor([&] { return recognizer_->started > startedBefore; });
        caller.cancel();
    });
    EXPECT_THROW(
        OCRService::recognizeResult(image, OCRProviderKind::apple, OCRProviderConfig(), caller), CancellationError);
    // The thread uses caller and startedBefore by reference, so it has to end before they go out
    // of scope.
    canceller.join();
    // The exception above shows that the caller was let go, not that the engine has stopped, so
    // the end of the engine's run is awaited separately.
    ASSERT_TRUE(recognizer_->waitFor([&] { return recognizer_->ended > endedBefore; }));
    // An absolute count works because no other test of this suite cancels.
    EXPECT_EQ(recognizer_->endedByCancellation, 1);

    // The engine is free again.
    EXPECT_EQ(recognize(page(QSize(400, 120), { QStringLiteral("Again") }, 40)).text, QStringLiteral("Again"));
}

namespace {

// The folder the engine reads its packs from when nothing else is said.
QString installedTessdata()
{
    // TESSDATA_PREFIX wins when it is set and not empty. Otherwise the first version folder that
    // holds the English pack is taken, and an empty string means that none was found.
    const QString given = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!given.isEmpty()) {
        return given;
    }
    const QFileInfoList versions
        = QDir(QStringLiteral("/usr/share/tesseract-ocr")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& version : versions) {
        if (QFileInfo::exists(version.filePath() + QStringLiteral("/tessdata/eng.traineddata"))) {
            return version.filePath() + QStringLiteral("/tessdata");
        }
    }
    return {};
}

// Points the engine at another pack folder while it lives.
class TessdataFolder {
public:
    // The variable belongs to the whole process, so an engine has to load its packs while this
    // object lives. The old value is read by the initialisers, before the body overwrites it.
    explicit TessdataFolder(const QString& path)
        : previous_(qgetenv("TESSDATA_PREFIX"))
        , hadPrevious_(qEnvironmentVariableIsSet("TESSDATA_PREFIX"))
    {
        qputenv("TESSDATA_PREFIX", QFile::encodeName(path));
    }
    ~TessdataFolder()
    {
        // qgetenv() gives an empty array both for an unset and for an empty variable, so the flag
        // decides whether to set it again or remove it.
        if (hadPrevious_) {
            qputenv("TESSDATA_PREFIX", previous_);
        } else {
            qunsetenv("TESSDATA_PREFIX");
        }
    }

private:
    QByteArray previous_;
    bool hadPrevious_;
};

} // namespace

// The engines go once no recognition has run for the idle time, and come
// back for the next one; recognitions in a row share them.
TEST(LocalOCRIdleEngines, AreLetGoAfterTheIdleTimeAndLoadedAgainForTheNextPage)
{
    using namespace std::chrono_literals;
    auto owned = std::make_unique<ManualOneShotTimers>();
    // The engine takes ownership of the timers; the reference lets the test move the clock by hand
    // and is good while the engine lives.
    ManualOneShotTimers& timers = *owned;
    TesseractTextRecognizer engine(TesseractTextRecognizer::defaultLanguages(), 1, std::move(owned), 60s);
    const QImage image = page(QSize(400, 120), { QStringLiteral("Idle") }, 40);
    const auto readsIdle = [&] {
        const QList<TextRecognizer::Line> lines = engine.recognize(image, CancellationToken());
        return lines.size() == 1 && lines.front().text == QLatin1String("Idle");
    };
    // Building the recogniser loads nothing; the first recognition does.
    EXPECT_EQ(engine.loadedEngineCount(), 0);
    EXPECT_TRUE(readsIdle());
    EXPECT_EQ(engine.loadedEngineCount(), 1);

    timers.advance(59s);
    // A recognition starts the idle time anew. This one runs at 59 s, so the engine is still
    // loaded at 118 s and goes at 119 s, 60 s after its last use.
    EXPECT_TRUE(readsIdle());
    timers.advance(59s);
    EXPECT_EQ(engine.loadedEngineCount(), 1);
    timers.advance(1s);
    EXPECT_EQ(engine.loadedEngineCount(), 0);

    EXPECT_TRUE(readsIdle());
    EXPECT_EQ(engine.loadedEngineCount(), 1);
}

TEST(LocalOCRLanguagePacks, MissingPacksAreLeftOutAndNoPackIsAFailure)
{
    const QString installed = installedTessdata();
    ASSERT_FALSE(installed.isEmpty()) << "scripts/install-deps installs the language packs";
    const QImage image = page(QSize(520, 120), { QStringLiteral("Packs that are there") }, 40);

    struct Case {
        const char* name;
        QStringList packs;
    };
    for (const Case& c :
        { Case { "English and simplified Chinese only", { "eng", "chi_sim" } }, Case { "English only", { "eng" } } }) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        for (const QString& pack : c.packs) {
            const QString file = pack + QStringLiteral(".traineddata");
            // The folder holds links to the chosen packs alone, so the engine finds nothing else
            // in it.
            ASSERT_TRUE(QFile::link(installed + QLatin1Char('/') + file, folder.filePath(file)));
        }
        // Declared after the folder and so destroyed before it: the variable is put back before
        // the folder is removed. The engine is built after it, so that it sees the new path.
        TessdataFolder use(folder.path());
        TesseractTextRecognizer engine;
        const QList<TextRecognizer::Line> lines = engine.recognize(image, CancellationToken());
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.front().text, QStringLiteral("Packs that are there"));
    }

    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    TessdataFolder use(empty.path());
    TesseractTextRecognizer engine;
    // Some missing packs are tolerated, as the loop above shows, but with none left the
    // recognition throws instead of returning an empty list.
    EXPECT_THROW(engine.recognize(image, CancellationToken()), TextRecognizer::Failure);
}

namespace {

// A recognizer that answers with scripted lines or fails as told.
class ScriptedRecognizer final : public TextRecognizer {
public:
    explicit ScriptedRecognizer(std::function<QList<Line>()> answer)
        : answer_(std::move(answer))
    {
    }
    // What the script throws passes straight through to the service, which is how the failure rows
    // below are made.
    QList<Line> recognize(const QImage&, const CancellationToken&) override { return answer_(); }

private:
    std::function<QList<Line>()> answer_;
};

// One engine line: every unit of the text gets a box of its own, blanks none.
TextRecognizer::Line engineLine(const QString& text)
{
    TextRecognizer::Line line { text, QRectF(0, 0.5, 1, 0.1), {} };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // There is one entry for each UTF-16 unit, blanks included, so that index i fits both the
        // text and the boxes. In "漢字abc" the letter "a" has index 2 and a box at x = 0.02; a blank
        // gets a null box.
        line.unitBoxes.append(text[i].isSpace() ? QRectF() : QRectF(i * 0.01, 0.5, 0.01, 0.1));
    }
    return line;
}

} // namespace

TEST(LocalOCRLines, WordsBlankLinesAndEngineFailures)
{
    struct Case {
        const char* name;
        std::function<QList<TextRecognizer::Line>()> engine;
        QStringList lines;
        QList<QStringList> tokens;
        std::optional<OCRProviderError::Case> failure;
    };
    // Each row gives the engine's lines, then the lines and tokens the service must make of them.
    // "  two   words " loses its outer blanks but keeps the three inner ones in the line text,
    // while its tokens are just "two" and "words". In "漢字abc" each Chinese character is a token
    // and "abc" stays whole. The last two rows throw, and the service has to turn that into its
    // own error cases.
    const QList<Case> cases {
        { "CJK characters alone, Latin runs whole", [] { return QList { engineLine(QStringLiteral("漢字abc")) }; },
            { QStringLiteral("漢字abc") }, { { QStringLiteral("漢"), QStringLiteral("字"), QStringLiteral("abc") } },
            std::nullopt },
        { "Latin run before CJK", [] { return QList { engineLine(QStringLiteral("abc漢字")) }; },
            { QStringLiteral("abc漢字") }, { { QStringLiteral("abc"), QStringLiteral("漢"), QStringLiteral("字") } },
            std::nullopt },
        { "punctuation without blanks is one token", [] { return QList { engineLine(QStringLiteral("a-b,c")) }; },
            { QStringLiteral("a-b,c") }, { { QStringLiteral("a-b,c") } }, std::nullopt },
        { "blanks around and between words", [] { return QList { engineLine(QStringLiteral("  two   words ")) }; },
            { QStringLiteral("two   words") }, { { QStringLiteral("two"), QStringLiteral("words") } }, std::nullopt },
        { "a line of blanks only is left out",
            [] {
                return QList { engineLine(QStringLiteral("   ")), engineLine(QStringLiteral("kept")) };
            },
            { QStringLiteral("kept") }, { { QStringLiteral("kept") } }, std::nullopt },
        { "the engine cannot run",
            []() -> QList<TextRecognizer::Line> { throw TextRecognizer::Failure("the engine broke"); }, {}, {},
            OCRProviderError::Case::response },
        { "the time limit passed", []() -> QList<TextRecognizer::Line> { throw AsyncDeadline::TimedOut(); }, {}, {},
            OCRProviderError::Case::timeout },
    };
    // The scripted engine ignores the image, but a null one would end in an image error and hide
    // the row's outcome.
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextRecognizer::setShared(std::make_unique<ScriptedRecognizer>(c.engine));
        try {
            const OCRResult result = OCRService::recognizeResult(image, OCRProviderKind::apple, OCRProviderConfig());
            ASSERT_FALSE(c.failure.has_value());
            ASSERT_EQ(result.lines.size(), c.lines.size());
            for (qsizetype i = 0; i < c.lines.size(); ++i) {
                EXPECT_EQ(result.lines[i].text, c.lines[i]);
                EXPECT_EQ(tokenTexts(result.lines[i]), c.tokens[i]);
            }
        } catch (const OCRProviderError& error) {
            // An error in a row that expects lines ends the test here, with the description in the
            // message.
            ASSERT_TRUE(c.failure.has_value()) << error.errorDescription().toStdString();
            EXPECT_EQ(error.errorCase(), *c.failure);
        }
    }
    TextRecognizer::setShared(nullptr);
}
