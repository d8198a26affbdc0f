#include "History/Preview/HistoryPreviewActionButton.h"
#include "History/Preview/HistoryPreviewFrameAnimation.h"
#include "History/Preview/HistoryPreviewImageView.h"
#include "History/Preview/HistoryPreviewPanel.h"
#include "History/Preview/HistoryPreviewSecondaryLabel.h"
#include "History/Preview/HistoryPreviewTooltipController.h"
#include "History/Preview/HistoryPreviewWindowController.h"
#include "History/Store/HistoryManager.h"
#include "Platform/CancellationError.h"
#include "Platform/CancellationToken.h"
#include "Platform/NotificationCenter.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "Translation/Panel/OCRPreviewView.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"
#include "support/historypanel/HistoryPanelTestStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using Kind = HistoryPreviewWindowController::ContentKind;

// X keycodes of the evdev keymap.
constexpr quint32 xC = 54, xQ = 24, xE = 26, xT = 28, xO = 32, xU = 30, xP = 33, xS = 39, xW = 25, xA = 38;
// These codes are the kernel's key codes plus 8: Space is 57 + 8 = 65 and Escape is 1 + 8 = 9.
constexpr quint32 xSpace = 65, xEscape = 9, xLeft = 113, xRight = 114;

// Expected wording is looked up by key, so the assertions do not depend on the language in use.
QString tr(const char* key)
{
    return Localizer::string(QString::fromLatin1(key));
}

// Blocks a fake recogniser until the test lets it go or its caller gives up.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a waiter cannot check the flag, miss the change and then sleep
        // through the notification. The flag is never reset: once open, the gate lets later
        // callers straight through.
        open_ = true;
        cv_.notify_all();
    }
    void wait(const CancellationToken& token)
    {
        std::unique_lock lock(mutex_);
        // The time limit ends the wait even when neither condition comes true, so a worker cannot
        // hang here for good.
        cv_.wait_for(lock, std::chrono::seconds(5), [&] { return open_ || token.isCancelled(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

class HistoryPreviewWindowTest : public ::testing::Test {
protected:
    // Each callback captures the fixture and writes into one of its members, which is how a test
    // sees what the controller asked for. The store, pasteboard, clock and pointer are passed as
    // addresses inside env, so env has to outlive the controller.
    HistoryPreviewServices services()
    {
        HistoryPreviewServices s;
        s.store = &env.store();
        s.pasteboard = &env.pasteboard;
        s.clock = &env.clock;
        s.pointer = &env.pointer;
        s.toast = [this](const QString& message, double durationS) { toasts.emplace_back(message, durationS); };
        // Called away from the test's thread: a recogniser can block in a Gate while the test goes
        // on. The member is looked up at each call, so a test can swap the recogniser between two
        // recognitions.
        s.recognizeText = [this](const PointImage& image, const CancellationToken& token) {
            ++recognitions;
            return recognizer(image, token);
        };
        s.presentTextRecognition = [this](const PointImage&, const QRectF&, QScreen*, const OCRResult& result) {
            panelTexts.push_back(result.text);
        };
        s.presentTextTranslation = [this](const QString& text, QScreen*) { translated.push_back(text); };
        s.presentQRCode = [this](const QString& text, QScreen*) { qrTexts.push_back(text); };
        s.pinImage = [this](const PointImage& image) { pinned.push_back(image.pixelSize()); };
        s.uploadImage = [this](const PointImage&, QScreen*) { ++uploads; };
        // Turns the plain size a test supplies into track information with an identity transform,
        // so the size is used unrotated. No size means no usable video track.
        s.videoTrack = [this](const QString& path) -> std::optional<VideoTrackInfo> {
            const std::optional<QSizeF> size = videoSize(path);
            if (!size) {
                return std::nullopt;
            }
            return VideoTrackInfo { 0, *size, QTransform() };
        };
        return s;
    }

    // Keeps the store's display order, on which the index checks rely: an entry added with 10
    // comes before one added with 20.
    std::vector<HistoryEntry> entriesOf(HistoryEntryKind::Type type)
    {
        std::vector<HistoryEntry> result;
        for (const HistoryEntry& entry : env.store().displayEntries()) {
            if (entry.kind.type == type) {
                result.push_back(entry);
            }
        }
        return result;
    }

    // The new controller is built before the assignment destroys the previous one, so references
    // returned by an earlier call are dead afterwards. The list must not be empty, because
    // entries[start] is read unchecked. The close counter is not reset here.
    HistoryPreviewWindowController& open(const std::vector<HistoryEntry>& entries, size_t start = 0)
    {
        controller = std::make_unique<HistoryPreviewWindowController>(
            entries, entries[start], [this](const HistoryEntry& entry) { edited.push_back(entry.fileURL); },
            services());
        controller->onClose = [this] { ++closes; };
        controller->show();
        return *controller;
    }

    // Waits until no recognition is running and, for an image, until the full picture is there or
    // the window has closed. A first look is not enough, as hasImage() stays false for it. Text
    // loading is not covered: tests that need the text wait for isTextLoaded() themselves.
    void settle()
    {
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            QCoreApplication::processEvents();
            return !controller->isRecognizing()
                && (controller->contentKind() != Kind::image || controller->imageView()->hasImage()
                    || controller->isClosed());
        }));
    }

    // A key press as the X server reports it, sent to the widget with the keyboard.
    bool press(quint32 keycode, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString text = {})
    {
        // The X keycode goes in as the native scan code, which lets the controller act on the
        // key's position. The text matters only when a text field is to insert it.
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, keycode, 0, 0, text);
        QWidget* target = controller->window()->focusWidget();
        // Delivered at once rather than queued, so the result can be read on the next line. With
        // no focused widget the window itself gets the key.
        QCoreApplication::sendEvent(target ? target : controller->window(), &event);
        return event.isAccepted();
    }

    // Asks the controller directly, passing by the focused widget and event delivery. The result
    // is the controller's own answer on whether it took the key.
    bool handle(quint32 keycode, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, keycode, 0, 0);
        return controller->handleKeyDown(&event);
    }

    HistoryPanelTestStore env;
    // Declared after env, so it is destroyed first, while the store, clock and pointer it uses
    // still exist.
    std::unique_ptr<HistoryPreviewWindowController> controller;
    std::vector<std::pair<QString, double>> toasts;
    // Finds no text unless a test replaces it.
    std::function<OCRResult(const PointImage&, const CancellationToken&)> recognizer
        = [](const PointImage&, const CancellationToken&) { return OCRResult(QString(), {}, OCRProviderKind::apple); };
    std::function<std::optional<QSizeF>(const QString&)> videoSize = [](const QString&) { return std::nullopt; };
    // Atomic because the count goes up on the recognising thread and is read by the test.
    std::atomic<int> recognitions { 0 };
    std::vector<QString> panelTexts, translated, qrTexts;
    std::vector<QSize> pinned;
    std::vector<QUrl> edited;
    int uploads = 0;
    int closes = 0;
    // The pasteboard's write count only grows across table rows, so copies are measured against
    // this starting value.
    int writesAtStart = 0;
};

RecognizedTextLine line(const QString& text, QRectF box)
{
    RecognizedTextLine result;
    result.text = text;
    result.boundingBox = box;
    return result;
}

} // namespace

TEST_F(HistoryPreviewWindowTest, SingleKeysActByPositionAndKind)
{
    env.addImage("a.png", { 300, 200 }, 10);
    env.addImage("b.png", { 300, 200 }, 20);
    env.addText("some words", 30);
    const auto images = entriesOf(HistoryEntryKind::Type::image);
    const auto texts = entriesOf(HistoryEntryKind::Type::text);
    // The effect runs after the key has been sent and its work has settled. It captures by
    // reference and so reads the recorders as they are then, not as they were when the table was
    // built.
    struct Row {
        const char* name;
        Kind kind;
        quint32 keycode;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        bool handled;
        std::function<bool()> effect;
    };
    // The rows marked unhandled also check that nothing happened, since a key could be refused and
    // still have an effect. Alt+Left shows this: with two images, a plain Left from index 0 would
    // wrap to index 1.
    const std::vector<Row> rows {
        { "P pins the image and closes", Kind::image, xP, Qt::Key_P, {}, true,
            [&] { return pinned.size() == 1 && pinned[0] == QSize(300, 200) && closes == 1; } },
        { "U uploads and closes", Kind::image, xU, Qt::Key_U, {}, true, [&] { return uploads == 1 && closes == 1; } },
        { "E hands the image to the editor", Kind::image, xE, Qt::Key_E, {}, true,
            [&] { return edited.size() == 1 && closes == 1; } },
        { "O recognises", Kind::image, xO, Qt::Key_O, {}, true, [&] { return recognitions == 1; } },
        { "C copies the image and closes", Kind::image, xC, Qt::Key_C, {}, true,
            [&] { return env.pasteboard.writeCount() == writesAtStart + 1 && closes == 1; } },
        { "Space closes", Kind::image, xSpace, Qt::Key_Space, {}, true, [&] { return closes == 1; } },
        { "Esc closes", Kind::image, xEscape, Qt::Key_Escape, {}, true, [&] { return closes == 1; } },
        { "Shift+C is not handled", Kind::image, xC, Qt::Key_C, Qt::ShiftModifier, false,
            [&] { return closes == 0 && env.pasteboard.writeCount() == writesAtStart; } },
        { "Alt+Left is not handled", Kind::image, xLeft, Qt::Key_Left, Qt::AltModifier, false,
            [&] { return controller->currentIndex() == 0; } },
        { "T on an image is not handled", Kind::image, xT, Qt::Key_T, {}, false, [&] { return translated.empty(); } },
        { "Q on an image is not handled", Kind::image, xQ, Qt::Key_Q, {}, false, [&] { return qrTexts.empty(); } },
        { "T translates the text and closes", Kind::text, xT, Qt::Key_T, {}, true,
            [&] { return translated == std::vector<QString> { "some words" } && closes == 1; } },
        { "Q shows the QR code and closes", Kind::text, xQ, Qt::Key_Q, {}, true,
            [&] { return qrTexts == std::vector<QString> { "some words" } && closes == 1; } },
        { "O on a text is not handled", Kind::text, xO, Qt::Key_O, {}, false, [&] { return recognitions == 0; } },
        { "U on a text is not handled", Kind::text, xU, Qt::Key_U, {}, false, [&] { return uploads == 0; } },
        { "P on a text is not handled", Kind::text, xP, Qt::Key_P, {}, false, [&] { return pinned.empty(); } },
        { "Ctrl+W closes", Kind::text, xW, Qt::Key_W, Qt::ControlModifier, true, [&] { return closes == 1; } },
    };
    for (const Row& row : rows) {
        // Rows share one fixture, so the recorders start from zero each time. Otherwise a count of
        // 1 in one row would become 2 in the next.
        pinned.clear();
        uploads = 0;
        edited.clear();
        recognitions = 0;
        closes = 0;
        translated.clear();
        qrTexts.clear();
        open(row.kind == Kind::image ? images : texts);
        settle();
        // Taken after loading and just before the key, so that only the key's own write is
        // counted.
        writesAtStart = env.pasteboard.writeCount();
        EXPECT_EQ(press(row.keycode, row.qtKey, row.modifiers), row.handled) << row.name;
        // Recognition runs in the background, so the O row needs this second wait before its
        // counter is read. For a row that closed the window, the wait ends because a closed
        // controller counts as settled.
        settle();
        EXPECT_TRUE(row.effect()) << row.name;
        // Gone before the next row clears the recorders, so an old window cannot add to the new
        // counts.
        controller.reset();
    }
}

TEST_F(HistoryPreviewWindowTest, ArrowsWrapAndALateLoadNeverReplacesANewerOne)
{
    // Each picture has its own colour, so one pixel is enough to tell which of them is on show.
    env.addImage("red.png", { 200, 100 }, 10, Qt::red);
    env.addImage("green.png", { 200, 100 }, 20, Qt::green);
    env.addImage("blue.png", { 200, 100 }, 30, Qt::blue);
    auto& preview = open(entriesOf(HistoryEntryKind::Type::image));
    settle();
    EXPECT_EQ(preview.positionText(), "1 / 3");
    EXPECT_EQ(preview.filenameText(), "red.png");
    // Left from index 0 wraps to 2, the last of three, and Right from there returns to 0.
    EXPECT_TRUE(handle(xLeft, Qt::Key_Left));
    EXPECT_EQ(preview.currentIndex(), 2);
    EXPECT_TRUE(handle(xRight, Qt::Key_Right));
    EXPECT_EQ(preview.currentIndex(), 0);
    // Two steps before any image arrives: only the last one shows.
    handle(xRight, Qt::Key_Right);
    handle(xRight, Qt::Key_Right);
    settle();
    EXPECT_EQ(preview.positionText(), "3 / 3");
    // One more round of events gives a late green picture its chance to overwrite the blue one.
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.imageView()->currentImage().pixelColor(5, 5), QColor(Qt::blue));

    // The list copies the entry before open() destroys the old controller. From here on preview
    // refers to a dead object, hence the switch to controller.
    open({ preview.currentEntry() });
    settle();
    EXPECT_EQ(controller->positionText(), "1 / 1");
    // With a single entry the step wraps onto itself: the key still counts as handled and the
    // index stays 0.
    EXPECT_TRUE(handle(xRight, Qt::Key_Right));
    EXPECT_EQ(controller->currentIndex(), 0);
}

TEST_F(HistoryPreviewWindowTest, BrowsingResizesInStepsAboutTheCentre)
{
    env.addImage("small.png", { 200, 100 }, 10);
    env.addImage("large.png", { 600, 450 }, 20);
    const std::vector<HistoryEntry> entries = entriesOf(HistoryEntryKind::Type::image);
    // Where each entry's window goes when it is shown first.
    const QRect large = open(entries, 1).window()->geometry();
    auto& preview = open(entries, 0);
    const QRect small = preview.window()->geometry();
    ASSERT_LT(small.width(), large.width());
    ASSERT_LT(small.height(), large.height());
    // Strictly between in both dimensions, so a frame that has not moved, or has already arrived,
    // fails. The centre may be off by one pixel in total, since halving an odd size has to round.
    const auto isBetween = [](const QRect& frame, const QRect& from, const QRect& to) {
        const auto inside = [](int value, int a, int b) { return value > std::min(a, b) && value < std::max(a, b); };
        return inside(frame.width(), from.width(), to.width()) && inside(frame.height(), from.height(), to.height())
            && (frame.center() - from.center()).manhattanLength() <= 1;
    };

    handle(xRight, Qt::Key_Right);
    EXPECT_TRUE(preview.isAnimatingFrame());
    // The animation follows the fake clock, so half its duration stops it at a known point without
    // any real waiting.
    env.clock.advance(HistoryPreviewFrameAnimation::durationS / 2);
    const QRect halfway = preview.window()->geometry();
    EXPECT_TRUE(isBetween(halfway, small, large)) << halfway.width() << " x " << halfway.height();

    // Going back half-way turns round where the window is, without a jump.
    handle(xLeft, Qt::Key_Left);
    // The return starts from the halfway frame and takes a full duration of its own. After a
    // quarter of it, the window must lie between the halfway and the small size.
    env.clock.advance(HistoryPreviewFrameAnimation::durationS / 4);
    const QRect turning = preview.window()->geometry();
    EXPECT_TRUE(isBetween(turning, small, halfway)) << turning.width() << " x " << turning.height();
    // Three quarters of the run are left, so a whole duration overshoots. The window must still
    // land exactly on its target and report that it has stopped.
    env.clock.advance(HistoryPreviewFrameAnimation::durationS);
    EXPECT_EQ(preview.window()->geometry(), small);
    EXPECT_FALSE(preview.isAnimatingFrame());

    handle(xRight, Qt::Key_Right);
    env.clock.advance(HistoryPreviewFrameAnimation::durationS);
    EXPECT_EQ(preview.window()->geometry(), large);
    // Closing mid-way leaves the window where it is.
    handle(xLeft, Qt::Key_Left);
    env.clock.advance(HistoryPreviewFrameAnimation::durationS / 2);
    preview.close();
    EXPECT_FALSE(preview.isAnimatingFrame());
}

TEST(HistoryPreviewImageViewTest, AFirstLookShowsOnlyUntilThePictureArrives)
{
    HistoryPreviewImageView view;
    // The view and both pictures are twice as wide as high, so the picture fills the view and
    // (100, 50) is its middle.
    view.resize(200, 100);
    QImage look(100, 50, QImage::Format_RGB32);
    look.fill(Qt::red);
    view.setPreview(look);
    EXPECT_TRUE(view.hasPicture());
    // A first look counts as a picture to show but not as the loaded image. settle() relies on
    // this difference.
    EXPECT_FALSE(view.hasImage());
    EXPECT_EQ(view.grab().toImage().pixelColor(100, 50), QColor(Qt::red));

    HistoryPreviewImage picture;
    picture.frames.emplace_back(400, 200, QImage::Format_RGB32);
    picture.frames.front().fill(Qt::blue);
    // One delay goes with the one frame.
    picture.delaysMs.push_back(100);
    view.setImage(picture);
    EXPECT_EQ(view.grab().toImage().pixelColor(100, 50), QColor(Qt::blue));
    // A first look that comes late never covers the picture.
    view.setPreview(look);
    EXPECT_EQ(view.grab().toImage().pixelColor(100, 50), QColor(Qt::blue));
    // An empty image clears the view completely: the earlier first look does not come back.
    view.setImage({});
    EXPECT_FALSE(view.hasPicture());
}

TEST_F(HistoryPreviewWindowTest, AnEntryWithALinkCannotBeUploadedAgain)
{
    const QString plain = env.addImage("plain.png", { 50, 50 }, 10);
    const QString linked = env.addImage("linked.png", { 50, 50 }, 20);
    // The last field is the link of an earlier upload. It is what sets this entry apart from the
    // second one, which has none.
    HistoryEntry first { QUrl::fromLocalFile(linked), {}, HistoryEntryKind::image(),
        QUrl("https://example.org/x.png") };
    HistoryEntry second { QUrl::fromLocalFile(plain), {}, HistoryEntryKind::image(), std::nullopt };
    auto& preview = open({ first, second });
    settle();
    EXPECT_TRUE(preview.uploadButton()->isHidden());
    // The key is taken but does nothing: no upload, and the window stays open. On a text, by
    // contrast, U is not handled at all.
    EXPECT_TRUE(handle(xU, Qt::Key_U));
    EXPECT_EQ(uploads, 0);
    EXPECT_FALSE(preview.isClosed());
    handle(xRight, Qt::Key_Right);
    // The button follows the current entry and comes back on one without a link.
    EXPECT_FALSE(preview.uploadButton()->isHidden());
}

TEST_F(HistoryPreviewWindowTest, EditingATextSavesThroughTheStoreAndKeepsTheFile)
{
    const QString path = env.addText("hello", 10);
    // Marked before the edit, so that the check after saving can show that rewriting the text
    // keeps the mark.
    env.markFavorite(path);
    auto& preview = open(entriesOf(HistoryEntryKind::Type::text));
    settle();
    // settle() does not wait for text, and editing needs the loaded words.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return preview.isTextLoaded(); }));
    int updates = 0;
    const auto observer = env.center.addObserver(QString(NotificationNames::historyDidUpdate), [&] { ++updates; });

    EXPECT_TRUE(press(xE, Qt::Key_E));
    ASSERT_TRUE(preview.isEditingText());
    // Keys that act while viewing now type.
    preview.textView()->moveCursor(QTextCursor::End);
    // The last argument is what the text field inserts. While viewing, Space would close the
    // window and C would copy.
    press(xSpace, Qt::Key_Space, {}, " ");
    press(xC, Qt::Key_C, {}, "c");
    press(xE, Qt::Key_E, {}, "e");
    EXPECT_EQ(preview.textView()->toPlainText(), "hello ce");
    EXPECT_FALSE(preview.actionButtons()[1]->isEnabled()) << "only the save button works while editing";

    // Ctrl+S leaves editing but keeps the window, unlike Escape below, which saves and closes.
    EXPECT_TRUE(press(xS, Qt::Key_S, Qt::ControlModifier));
    EXPECT_FALSE(preview.isEditingText());
    EXPECT_TRUE(preview.window()->isVisible());
    // The store has to finish its pending work before the file is read. The update notification is
    // then waited for separately, with events being processed.
    env.store().waitUntilIdle();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        QCoreApplication::processEvents();
        return updates > 0;
    }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "hello ce");
    // The favourite mark is read from the attributes of the same path, so it would be lost if the
    // save put a bare new file there.
    EXPECT_TRUE(HistoryManager::isFavorite(QUrl::fromLocalFile(path), env.attributes));

    press(xE, Qt::Key_E);
    preview.textView()->moveCursor(QTextCursor::End);
    // Only the text "!" counts here. The keycode merely fills in the event, as the field inserts
    // what the text says.
    press(xA, Qt::Key_A, {}, "!");
    EXPECT_TRUE(press(xEscape, Qt::Key_Escape));
    EXPECT_TRUE(preview.isClosed());
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "hello ce!");
    // Hidden files are included, so a leftover temporary file or a second copy of the entry would
    // show up as a count above 1.
    EXPECT_EQ(QDir(env.historyDir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A text save the store refuses or cannot finish: the sheet says why, the
// edit stays open, and the entry keeps its text (a deleted one is not made
// again). The store's own table holds the text that is too long.
TEST_F(HistoryPreviewWindowTest, AFailedSaveShowsTheSheetAndKeepsTheWindow)
{
    // The two cases fail for different reasons: an empty text is refused, and a deleted entry has
    // no file left to save into. The sheet's title is the same for both, and only the detail line
    // differs.
    const struct {
        const char* name;
        QString text;
        bool entryDeleted;
        const char* reason;
    } cases[] = {
        { "empty", QString(), false, "historyTextSaveEmpty" },
        { "entry deleted meanwhile", QStringLiteral("edited"), true, "historyTextSaveFailed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = env.addText("keep me", 10);
        auto& preview = open(entriesOf(HistoryEntryKind::Type::text));
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            QCoreApplication::processEvents();
            return preview.isTextLoaded();
        }));
        press(xE, Qt::Key_E);
        preview.textView()->setPlainText(c.text);
        if (c.entryDeleted) {
            // Removed while the edit is open, so the controller still holds an entry whose file
            // has gone.
            ASSERT_TRUE(QFile::remove(path));
        }
        // Escape would normally save and close. The key is still taken, but the failed save stops
        // the close.
        EXPECT_TRUE(press(xEscape, Qt::Key_Escape));
        EXPECT_FALSE(preview.isClosed());
        ASSERT_TRUE(preview.hasSheet());
        EXPECT_EQ(preview.sheet()->text(), tr("historyPreviewTextSaveFailed"));
        EXPECT_EQ(preview.sheet()->informativeText(), tr(c.reason));
        EXPECT_TRUE(preview.isEditingText());
        // The sheet has the keyboard now; the preview does not act on keys.
        EXPECT_FALSE(handle(xEscape, Qt::Key_Escape));
        // An open sheet also holds back a direct close(), so the unsaved text cannot be lost that
        // way.
        preview.close();
        EXPECT_FALSE(preview.isClosed());
        if (c.entryDeleted) {
            EXPECT_FALSE(QFile::exists(path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "keep me");
        }
        // After a deletion the folder must stay empty, and otherwise hold just the untouched
        // entry. Hidden files count too, so partial writes would be noticed.
        EXPECT_EQ(QDir(env.historyDir).entryList(QDir::Files | QDir::Hidden).size(), c.entryDeleted ? 0 : 1);
        // The sheet is dismissed and the file removed before the next case, which opens the first
        // text entry it finds and expects its own file to be the only one.
        preview.sheet()->reject();
        QFile::remove(path);
        controller.reset();
    }
}

TEST_F(HistoryPreviewWindowTest, RecognisedLinesGiveAnOverlayWhoseSelectionIsCopied)
{
    env.addImage("text.png", { 400, 200 }, 10);
    recognizer = [](const PointImage&, const CancellationToken&) {
        // Boxes are given as fractions of the image. Having lines with boxes is what leads to the
        // overlay instead of the separate text panel.
        return OCRResult(QStringLiteral("first line\nsecond line"),
            { line("first line", { 0.1, 0.6, 0.6, 0.2 }), line("second line", { 0.1, 0.2, 0.6, 0.2 }) },
            OCRProviderKind::apple);
    };
    auto& preview = open(entriesOf(HistoryEntryKind::Type::image));
    settle();
    EXPECT_TRUE(press(xO, Qt::Key_O));
    settle();
    // A missing overlay ends the test here, as the following lines go through this pointer.
    ASSERT_NE(preview.ocrPreviewView(), nullptr);
    EXPECT_FALSE(preview.imageView()->isVisible());
    OCRLineSelectionOverlayView* lines = preview.ocrPreviewView()->lineOverlay();
    ASSERT_TRUE(lines->selectAllText());
    EXPECT_TRUE(toasts.empty()) << "selecting does not copy";
    // The mouse is released over two lines, then over one.
    lines->onSelectText(QStringLiteral("first line\nsecond line"), { 0, 1 }, true);
    // Two line indices give the general message and a single one gives the line message, each
    // shown for 0.9 seconds.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], std::make_pair(tr("ocrCopied"), 0.9));
    lines->onSelectText(QStringLiteral("first line"), { 0 }, true);
    EXPECT_EQ(toasts.back(), std::make_pair(tr("ocrLineCopied"), 0.9));
    // C copies the selection and keeps the preview.
    EXPECT_TRUE(press(xC, Qt::Key_C));
    EXPECT_FALSE(preview.isClosed());
    // O again takes the overlay away.
    press(xO, Qt::Key_O);
    EXPECT_EQ(preview.ocrPreviewView(), nullptr);
    EXPECT_TRUE(preview.imageView()->isVisible());
}

TEST_F(HistoryPreviewWindowTest, RecognitionOutcomesWithoutLines)
{
    env.addImage("one.png", { 400, 200 }, 10);
    env.addImage("two.png", { 400, 200 }, 20);
    const auto images = entriesOf(HistoryEntryKind::Type::image);

    // Text without line boxes cannot be laid over the image, so it goes to the text panel while
    // the preview stays open underneath.
    recognizer = [](const PointImage&, const CancellationToken&) {
        return OCRResult(QStringLiteral("text without boxes"), {}, OCRProviderKind::google);
    };
    open(images);
    settle();
    press(xO, Qt::Key_O);
    settle();
    EXPECT_EQ(panelTexts, std::vector<QString> { "text without boxes" });
    EXPECT_FALSE(controller->isClosed());
    EXPECT_EQ(controller->ocrPreviewView(), nullptr);

    // Neither text nor lines: a message appears and no panel is opened. The two presses so far
    // leave exactly one toast.
    recognizer
        = [](const PointImage&, const CancellationToken&) { return OCRResult(QString(), {}, OCRProviderKind::apple); };
    press(xO, Qt::Key_O);
    settle();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].first, tr("ocrNoText"));

    // Browsing on while recognition runs drops its result.
    Gate gate;
    // Holds the worker inside recognition, so the test can look at the running state and browse on
    // before any result exists.
    recognizer = [&gate](const PointImage&, const CancellationToken& token) {
        gate.wait(token);
        return OCRResult(QStringLiteral("late"), { line("late", { 0, 0, 1, 1 }) }, OCRProviderKind::apple);
    };
    press(xO, Qt::Key_O);
    EXPECT_TRUE(controller->isRecognizing());
    EXPECT_FALSE(controller->ocrButton()->isEnabled());
    // Browsing ends the recognising state at once, without waiting for the worker to return.
    press(xRight, Qt::Key_Right);
    EXPECT_FALSE(controller->isRecognizing());
    gate.open();
    settle();
    // A few rounds of events let a wrongly kept result arrive. It would bring up the overlay for
    // "late" or add a toast.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(controller->ocrPreviewView(), nullptr);
    EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(HistoryPreviewWindowTest, TipsFollowTheMouseAndClosingReleasesEverything)
{
    // Plain ASCII letters take one byte each in UTF-8, so 1,100 characters are 1,100 bytes.
    env.addText(QString(1100, QLatin1Char('x')), 10);
    auto& preview = open(entriesOf(HistoryEntryKind::Type::text));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        QCoreApplication::processEvents();
        return preview.isTextLoaded();
    }));
    HistoryPreviewActionButton* qr = preview.qrCodeButton();
    ASSERT_FALSE(qr->isEnabled()) << "1,100 bytes are too many";
    // The key is taken even though the button is disabled, but no QR code is shown.
    EXPECT_TRUE(handle(xQ, Qt::Key_Q));
    EXPECT_TRUE(qrTexts.empty());

    // Qt's global coordinates grow downwards, while the fake pointer expects them growing upwards,
    // so the button's centre is converted first.
    env.pointer.moveTo(YUpGeometry::globalToScreen(QPointF(qr->mapToGlobal(qr->rect().center()))));
    // Hovering is noticed when the clock moves on, not when the pointer does, so each move needs
    // this small step.
    env.clock.advance(0.02);
    EXPECT_EQ(preview.hoveredActionButton(), qr);
    ASSERT_TRUE(preview.tooltip().isVisible()) << "a disabled button shows its tip";
    EXPECT_EQ(preview.tooltip().text(), tr("historyPreviewQRCodeTooLong"));
    env.pointer.moveTo({ -1000, -1000 });
    env.clock.advance(0.02);
    EXPECT_FALSE(preview.tooltip().isVisible());

    EXPECT_TRUE(preview.isKeyMonitorInstalled());
    EXPECT_TRUE(preview.isHoverTracking());
    // Closing has to undo what showing set up: key monitor, hover tracking and every pending timer
    // on the clock. A timer left behind could still call into a closed window.
    preview.close();
    EXPECT_TRUE(preview.isClosed());
    EXPECT_FALSE(preview.isKeyMonitorInstalled());
    EXPECT_FALSE(preview.isHoverTracking());
    EXPECT_EQ(env.clock.pendingCount(), 0);
    EXPECT_EQ(closes, 1);
}

TEST_F(HistoryPreviewWindowTest, OnlyTheCurrentRecordingsSizeIsApplied)
{
    // The contents do not matter, because the size comes from the videoSize function and not from
    // the file.
    const QString first = env.addFile("one.mp4", "not really a video", 10);
    env.addFile("two.mp4", "not really a video", 20);
    Gate gate;
    videoSize = [&](const QString& path) -> std::optional<QSizeF> {
        if (path == first) {
            // This token is never cancelled, so browsing away does not end the wait. The old
            // lookup really does return a size later, which is the case under test.
            gate.wait(CancellationToken());
            return QSizeF(1080, 1920);
        }
        return QSizeF(640, 360);
    };
    auto& preview = open(entriesOf(HistoryEntryKind::Type::video));
    EXPECT_TRUE(preview.hasPendingSizing());
    // Moves on while the first lookup is still blocked. The second answers at once, so the pending
    // state can end without it.
    handle(xRight, Qt::Key_Right);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        QCoreApplication::processEvents();
        return !preview.hasPendingSizing();
    }));
    // Browsing resizes in steps; a second is long past their end.
    env.clock.advance(1);
    const QSize second = preview.window()->size();
    gate.open();
    // Enough rounds for the stale 1080 by 1920 result to be delivered. The clock step after them
    // would finish any resize it had started.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    env.clock.advance(1);
    EXPECT_EQ(preview.window()->size(), second) << "a stale size drops";
    // Going back asks for the size again. The gate is still open, so this time the answer comes
    // without a wait and is applied.
    handle(xLeft, Qt::Key_Left);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        QCoreApplication::processEvents();
        return !preview.hasPendingSizing();
    }));
    env.clock.advance(1);
    // Upright portrait, shrunk to the screen's height.
    EXPECT_GT(preview.window()->height(), preview.window()->width());
}

TEST_F(HistoryPreviewWindowTest, TheTitleRowsCounterAndIconsStayReadableWhenDark)
{
    // A dark desktop palette that, like many themes, leaves the placeholder
    // colour as it is in the light one.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(40, 42, 46));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(30, 31, 34));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    // Set before the window opens, so its widgets are created under the dark colours.
    QApplication::setPalette(dark);
    env.addImage("red.png", { 200, 100 }, 10, Qt::red);
    env.addImage("green.png", { 200, 100 }, 20, Qt::green);
    auto& preview = open(entriesOf(HistoryEntryKind::Type::image));
    settle();
    ASSERT_EQ(preview.positionText(), "1 / 2");
    const auto labels = preview.window()->findChildren<HistoryPreviewSecondaryLabel*>();
    // The counter is found by its type, which works only while the title row has exactly one such
    // label.
    ASSERT_EQ(labels.size(), 1);
    QWidget* counter = labels.front();
    ASSERT_FALSE(preview.actionButtons().empty());
    // The brightest pixel of each: its text or icon, over the dark title row.
    const auto brightest = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        int most = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                most = std::max(most, qGray(image.pixel(x, y)));
            }
        }
        return most;
    };
    const struct {
        const char* what;
        QWidget* widget;
    } parts[] = { { "counter", counter }, { "first icon", preview.actionButtons().front() },
        { "last icon", preview.actionButtons().back() } };
    for (const auto& part : parts) {
        // 130 lies well between background and text. Half-transparent black would only darken the
        // row, leaving the brightest pixel near 41.
        EXPECT_GT(brightest(part.widget), 130) << part.what;
    }
    // The palette belongs to the whole application, so later tests would otherwise run with the
    // dark one.
    QApplication::setPalette(before);
}
