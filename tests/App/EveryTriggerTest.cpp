/*
 * Fires each hot key, tray item and command-line request at one app delegate and checks that it
 * does its job or shows a toast instead. A table row names the way in, the clipboard to prepare
 * and a predicate; the loop resets, prepares, fires and waits for the predicate. The predicates
 * read the recorded sessions, toasts and call counts, which are cleared before each row so that
 * exactly one can be demanded. Afterwards the table is compared with the hot key list and the tray
 * menu, so an entry without a row fails. A second test measures where a large clipboard image is
 * decoded and has an oversized one refused.
 */
#include "App/AppDelegateFixture.h"

#include "App/StatusBarController.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Utilities/Defaults.h"
#include "support/ClipboardTestImages.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QBuffer>
#include <QMenu>
#include <QTemporaryDir>

#include <map>

namespace {

using Action = HotkeyManager::Action;
using Kind = FakeCaptureSessionFactory::Made::Kind;
using PostCaptureAction = CaptureSession::PostCaptureAction;
using PresetSource = CaptureSession::PresetSource;

// The stored shortcuts in this test share this modifier mask, so only their key codes tell them
// apart.
constexpr quint32 kCtrlShift = 0x300;

// Every way in: each hot key, each tray item and the command line's files,
// over a fake desktop whose neighbours (pins, merge, upload, picker, history)
// only count their calls.
class EveryTriggerTest : public AppDelegateFixture {
protected:
    // What a row prepares on the clipboard before it fires.
    enum class Clipboard { empty, png, fileList };

    // Rows are filled by position, so a moved or inserted field shifts the table below. Fields
    // left out at the end keep their defaults.
    struct Row {
        const char* name;
        // Exactly one way in.
        std::optional<Action> hotkey;
        // The localization key of the item's title, not the title itself. fire() looks at it only
        // when there is no hot key.
        const char* trayKey = nullptr;
        // fire() dereferences this when the two fields above are unset, so such a row has to fill
        // it.
        std::optional<QList<QUrl>> openedFromCommandLine;
        // A row that passes {} here gets the enumerator with value zero, so empty has to stay the
        // first one.
        Clipboard clipboard = Clipboard::empty;
        // The row's job, done once this holds.
        std::function<bool()> done;
        bool screenUnreadable = false;
    };

    // The two images differ in size, 12 by 7 and 30 by 30, so the pixel size of an opened image
    // tells which file was read.
    EveryTriggerTest()
    {
        pngA_ = writePng(QStringLiteral("a.png"), { 12, 7 });
        pngB_ = writePng(QStringLiteral("b.png"), { 30, 30 });
        notes_ = folder_.filePath(QStringLiteral("notes.txt"));
        QFile text(notes_);
        // Five is the length of the text, so a short write fails here and not later in a row. The
        // file is closed when the constructor ends, before a test reads it.
        EXPECT_TRUE(text.open(QIODevice::WriteOnly) && text.write("words") == 5);
    }

    // The format is passed explicitly, so the file's ending does not decide what is written.
    QString writePng(const QString& name, QSize size)
    {
        const QString path = folder_.filePath(name);
        EXPECT_TRUE(image(size.width(), size.height()).pixels.save(path, "PNG"));
        return path;
    }

    // Replaces the neighbours in the fixture's services with counters and builds the delegate from
    // them. The services are moved into the delegate, so each replacement has to be made before
    // that line.
    AppDelegate& launchWithNeighbours()
    {
        AppDelegateServices s = services();
        // The closure keeps only the pointer to the name, which stays valid because string
        // literals are passed in.
        const auto counter = [this](const char* name) { return [this, name] { ++calls_[name]; }; };
        s.pinSelectedImages = counter("pinSelectedImages");
        s.pinClipboardImage = counter("pinClipboardImage");
        s.pinClipboardText = counter("pinClipboardText");
        s.openImageMerge = counter("openImageMerge");
        s.openImageMergeFromSelection = counter("openImageMergeFromSelection");
        s.isImageMergeWindowVisible = [] { return false; };
        s.uploadFiles = counter("uploadFiles");
        s.pickColor = counter("pickColor");
        s.toggleHistoryPanel = counter("toggleHistoryPanel");
        s.showSettings = counter("showSettings");
        // Takes counter by value: it is a local of this function, and the delegate may ask for the
        // menu item after the function has returned.
        s.updateMenuItem = [counter] {
            return StatusMenuItem { Localizer::string(QStringLiteral("checkForUpdatesMenu")), {}, true,
                counter("checkForUpdates") };
        };
        // Reads the flag on each call, so a row can make the screen unreadable long after the
        // delegate was built.
        s.captureScreen = [this](QScreen*, int) -> std::optional<PointImage> {
            if (screenUnreadable_) {
                return std::nullopt;
            }
            return image(64, 48);
        };
        // The tray rows and the last check of the table walk through the menu of this item.
        s.statusItem = true;
        delegate_ = std::make_unique<AppDelegate>(std::move(s));
        return launched();
    }

    // Replaces the whole pasteboard content, so nothing from the row before is left for the next
    // trigger to find.
    void setClipboard(Clipboard clipboard)
    {
        switch (clipboard) {
        case Clipboard::empty:
            // Empty of images, not of everything: plain text is there, so a trigger that wants an
            // image has to tell the two apart.
            pasteboard_.replaceContent({ { PasteboardType::plainText, "just text" } });
            return;
        case Clipboard::png: {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // 21 by 13 matches neither the files nor the 64 by 48 screen, so the size proves that
            // the image came from the clipboard.
            image(21, 13).pixels.save(&buffer, "PNG");
            pasteboard_.replaceContent({ { PasteboardType::png, png } });
            return;
        }
        // Each URL ends with CR LF, as a URI list requires. With notes.txt, a.png and b.png in
        // this order, the edit row expects 12 by 7, the size of a.png.
        case Clipboard::fileList:
            // A text file first: the first image of the list is the one meant.
            pasteboard_.replaceContent({ { PasteboardType::uriList,
                (QUrl::fromLocalFile(notes_).toEncoded() + "\r\n" + QUrl::fromLocalFile(pngA_).toEncoded() + "\r\n"
                    + QUrl::fromLocalFile(pngB_).toEncoded() + "\r\n") } });
            return;
        }
    }

    // Builds a predicate that is evaluated again at each poll. The count is tested first, so index
    // 0 is read only when a session exists, and a second session makes it false.
    std::function<bool()> captured(PostCaptureAction action)
    {
        return [this, action] {
            return sessions_.made.size() == 1 && sessions_.made[0].kind == Kind::capture
                && sessions_.made[0].action == action && sessions_.made[0].log->activations == 1;
        };
    }

    // Besides kind, source and size, this wants a callback for giving the focus back. It reads
    // that through the raw session pointer, so it may only be polled while the delegate still
    // holds the session.
    std::function<bool()> edited(PresetSource source, QSize size)
    {
        return [this, source, size] {
            return sessions_.made.size() == 1 && sessions_.made[0].kind == Kind::present
                && sessions_.made[0].source == source && sessions_.made[0].image.pixelSize() == size
                && sessions_.made[0].session->callbacks().onRequestFocusReturn;
        };
    }

    // A name that was never counted is inserted with zero by the lookup, so polling before the
    // call is fine and simply gives false.
    std::function<bool()> called(const char* name)
    {
        return [this, name] { return calls_[name] == 1; };
    }

    // A refusal needs both halves: the toast is shown and no session was made. The toast alone
    // would also match a trigger that complains and opens an editor anyway.
    std::function<bool()> toasted(const char* key)
    {
        return [this, key] { return hasToast(key, 1.5) && sessions_.made.empty(); };
    }

    // The ASSERT macros return from this function only, which is why it returns void and the
    // caller checks for fatal failures.
    void fire(AppDelegate& app, const Row& row)
    {
        if (row.hotkey) {
            const auto& registered = keys_->registrations();
            const auto key = registered.find(static_cast<quint32>(*row.hotkey));
            ASSERT_NE(key, registered.end()) << "the hot key is not registered";
            // A copy, because handling the key press may change the registrations while it runs.
            const FakeGlobalHotKeys::Combination combination = key->second;
            ASSERT_TRUE(keys_->press(combination));
        } else if (row.trayKey) {
            QAction* item = trayItem(app, row.trayKey);
            ASSERT_NE(item, nullptr) << "no tray item";
            item->trigger();
        } else {
            // The request has to be accepted at once; whether the image opens is left to the row's
            // predicate.
            EXPECT_TRUE(app.requestOpenImageURLs(*row.openedFromCommandLine));
        }
    }

    // An item's text may carry its shortcut after a tab, so only the part before the first tab is
    // compared: "Title\tShortcut" matches as "Title". Submenus are not searched, and null means no
    // item has that title.
    static QAction* trayItem(AppDelegate& app, const QString& key)
    {
        for (QAction* item : app.statusBarController()->menu()->actions()) {
            if (item->text().section(QLatin1Char('\t'), 0, 0) == Localizer::string(key)) {
                return item;
            }
        }
        return nullptr;
    }

    // Back to idle with nothing counted.
    void reset(AppDelegate& app)
    {
        // A countdown or an image still being read can make a session later on, so both have to
        // end before the current session is cancelled and the records are cleared.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !app.isCountdownActive() && !app.isOpeningImage(); }));
        if (app.overlayController()) {
            // The downcast holds because the fake factory makes nothing but this type.
            static_cast<FakeCaptureSession*>(app.overlayController())->cancel();
        }
        // Lets queued work arrive now; a late toast or call would otherwise be counted for the
        // next row.
        QCoreApplication::processEvents();
        sessions_.made.clear();
        toasts_.clear();
        calls_.clear();
    }

    QTemporaryDir folder_;
    QString pngA_;
    QString pngB_;
    QString notes_;
    // Keyed by string and not by pointer, so equal names reach the same count wherever their
    // literals are stored.
    std::map<std::string, int> calls_;
    bool screenUnreadable_ = false;
};

} // namespace

TEST_F(EveryTriggerTest, EachHotKeyTrayItemAndOpenedFileDoesItsJobOrSaysWhyNot)
{
    Defaults::setHistoryCacheEnabled(true);
    const std::vector<Action> globalActions = HotkeyManager::globalActions();
    for (size_t i = 0; i < globalActions.size(); ++i) {
        // The index serves as the key code: the first action gets 0, the second 1 and so on, which
        // gives each action a combination of its own. The temporary byte array lives until the
        // call returns, so the pointer into it is valid.
        storeHotkey(HotkeyManager::settingsPrefix(globalActions[i]).toLatin1().constData(), qint64(i), kCtrlShift);
    }
    const QSize pngASize(12, 7);
    // The fields are name, hot key, tray key, files, clipboard, predicate and the unreadable flag.
    // The predicates look at the fixture's state only when polled, so they can be built before the
    // launch.
    const std::vector<Row> rows = {
        { "screenshot key", Action::screenshot, nullptr, {}, {}, captured(PostCaptureAction::edit) },
        // The screenshot key with Alt; the countdown ends in a capture.
        { "countdown key", Action::countdown, nullptr, {}, {}, captured(PostCaptureAction::edit) },
        { "quick pin key", Action::quickPin, nullptr, {}, {}, captured(PostCaptureAction::quickPin) },
        { "text recognition key", Action::textRecognition, nullptr, {}, {},
            captured(PostCaptureAction::textRecognition) },
        { "copy image text key", Action::copyImageText, nullptr, {}, {}, captured(PostCaptureAction::copyImageText) },
        { "translation key", Action::screenshotTranslation, nullptr, {}, {},
            captured(PostCaptureAction::screenshotTranslation) },
        { "record key", Action::record, nullptr, {}, {}, captured(PostCaptureAction::record) },
        { "pin selected images key", Action::selectedImagePin, nullptr, {}, {}, called("pinSelectedImages") },
        { "pin clipboard image key", Action::clipboardImagePin, nullptr, {}, {}, called("pinClipboardImage") },
        { "pin clipboard text key", Action::clipboardTextPin, nullptr, {}, {}, called("pinClipboardText") },
        { "edit selected image key", Action::selectedImageEdit, nullptr, {}, Clipboard::fileList,
            edited(PresetSource::finder, pngASize) },
        { "edit selected image key, nothing selected", Action::selectedImageEdit, nullptr, {}, Clipboard::png,
            toasted("selectedImageEditNoImage") },
        { "edit clipboard image key", Action::clipboardImageEdit, nullptr, {}, Clipboard::png,
            edited(PresetSource::clipboard, QSize(21, 13)) },
        { "edit clipboard image key, no image", Action::clipboardImageEdit, nullptr, {}, Clipboard::empty,
            toasted("clipboardImageEditNoImage") },
        { "merge key", Action::imageMerge, nullptr, {}, {}, called("openImageMergeFromSelection") },
        { "upload key", Action::finderUpload, nullptr, {}, {}, called("uploadFiles") },
        { "full-screen key", Action::fullScreenScreenshot, nullptr, {}, {},
            edited(PresetSource::fullScreen, QSize(64, 48)) },
        { "full-screen key, screen unreadable", Action::fullScreenScreenshot, nullptr, {}, {},
            toasted("fullScreenScreenshotFailed"), true },
        { "colour picker key", Action::colorPicker, nullptr, {}, {}, called("pickColor") },
        { "history key", Action::historyPanel, nullptr, {}, {}, called("toggleHistoryPanel") },

        { "tray: screenshot", {}, "takeScreenshot", {}, {}, captured(PostCaptureAction::edit) },
        { "tray: full screen", {}, "takeFullScreenScreenshot", {}, {},
            edited(PresetSource::fullScreen, QSize(64, 48)) },
        { "tray: record", {}, "record", {}, {}, captured(PostCaptureAction::record) },
        { "tray: merge", {}, "mergeImages", {}, {}, called("openImageMerge") },
        { "tray: upload", {}, "uploadFilesMenu", {}, {}, called("uploadFiles") },
        { "tray: colour picker", {}, "colorPicker", {}, {}, called("pickColor") },
        { "tray: history", {}, "historyPanelMenu", {}, {}, called("toggleHistoryPanel") },
        { "tray: settings", {}, "settings", {}, {}, called("showSettings") },
        { "tray: updates", {}, "checkForUpdatesMenu", {}, {}, called("checkForUpdates") },

        { "command line: a file", {}, nullptr, QList<QUrl> { QUrl::fromLocalFile(pngA_) }, {},
            edited(PresetSource::finder, pngASize) },
        { "command line: a link", {}, nullptr,
            QList<QUrl> { QUrl(QStringLiteral("vistel://edit?file=") + QUrl::toPercentEncoding(pngA_)) }, {},
            edited(PresetSource::finder, pngASize) },
    };

    // One delegate serves all rows, so each row also shows that the one before it left the
    // delegate usable.
    AppDelegate& app = launchWithNeighbours();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(reset(app));
        setClipboard(row.clipboard);
        // Set after the reset and before the trigger, because the fake screen capture reads it
        // while the row fires.
        screenUnreadable_ = row.screenUnreadable;
        ASSERT_NO_FATAL_FAILURE(fire(app, row));
        // An EXPECT, so one failing row does not hide the results of the rows after it.
        EXPECT_TRUE(TestSupport::waitUntil(row.done));
    }
    // Every hot key a user can store, and the countdown, has a row...
    std::vector<Action> hotkeys = globalActions;
    hotkeys.push_back(Action::countdown);
    for (const Action action : hotkeys) {
        // An unset hot key equals no action, so the tray and command-line rows cannot match by
        // accident.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Row& row) { return row.hotkey == action; }))
            << "no row for the hot key " << HotkeyManager::settingsPrefix(action).toStdString() << " ("
            << static_cast<quint32>(action) << ")";
    }
    // ...and so has every tray item (quitting ends the test's own process).
    for (const QAction* item : app.statusBarController()->menu()->actions()) {
        // Cut at the tab in the same way as in trayItem(), so both compare the same part of the
        // text.
        const QString title = item->text().section(QLatin1Char('\t'), 0, 0);
        if (item->isSeparator() || title == Localizer::string(QStringLiteral("quitApp"))) {
            continue;
        }
        // The tray key is tested for null first, since hot key and command-line rows have none.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
            [&](const Row& row) { return row.trayKey && Localizer::string(QLatin1String(row.trayKey)) == title; }))
            << "no row for the tray item " << title.toStdString();
    }
}

TEST_F(EveryTriggerTest, TheClipboardEditTriggerDecodesOffTheMainThreadAndRefusesOversizedImages)
{
    AppDelegate& app = launchWithNeighbours();

    // Slow to decode: on the main thread it would keep the loop busy for
    // seconds. The main thread spends a small part of what the decode costs.
    constexpr int side = 12000;
    // 12000 by 12000 is 144 million pixels, enough to make the cost of decoding stand out from the
    // rest of the main thread's work.
    const QByteArray png = ClipboardTestImages::interlacedBlackPng(side, side);
    // Decodes once on this thread as a yardstick, so the limit below follows the speed of the
    // machine. It also shows that this size is still accepted.
    const double decodeCpuMs = TestSupport::threadCpuMsOf([&] { EXPECT_TRUE(UntrustedImageInput::decodeImage(png)); });
    pasteboard_.replaceContent({ { PasteboardType::png, png } });
    {
        // CPU time of this thread, not elapsed time: waiting for another thread to decode hardly
        // adds to it.
        const double cpuBefore = TestSupport::threadCpuMs();
        app.handleClipboardImageEditTrigger();
        ASSERT_TRUE(TestSupport::waitUntil(edited(PresetSource::clipboard, QSize(side, side)), 60000));
        // If the yardstick took 1000 ms, the main thread must stay under 500 ms here; decoding on
        // it would use about 1000 and fail.
        EXPECT_LT(TestSupport::threadCpuMs() - cpuBefore, decodeCpuMs / 2);
    }

    // Ends the large image's editor and clears its record, since the predicate below wants no
    // session at all.
    ASSERT_NO_FATAL_FAILURE(reset(app));
    // Claims 400 million pixels, against the 144 million accepted above. The refusal shows the
    // same toast as a clipboard without an image.
    pasteboard_.replaceContent({ { PasteboardType::png, ClipboardTestImages::pngHeaderClaiming(20000, 20000) } });
    app.handleClipboardImageEditTrigger();
    EXPECT_TRUE(TestSupport::waitUntil(toasted("clipboardImageEditNoImage")));
}
