// The windows that open from the history dialog: where they stand, what a
// click into them does to the dialog, and where the keyboard goes.
#include "History/Panel/HistoryPanelActionButton.h"
#include "History/Panel/HistoryPanelEntryID.h"
#include "History/Preview/HistoryPreviewActionButton.h"
#include "History/Preview/HistoryPreviewPanel.h"
#include "History/Preview/HistoryPreviewWindowController.h"
#include "History/Preview/QuickLook/HistoryFileQuickLookPanel.h"
#include "History/Preview/QuickLook/HistoryFileQuickLookWindowController.h"
#include "History/Preview/TextQRCodeWindowController.h"
#include "History/PanelX11/HistoryDialogX11Test.h"

#include <QLabel>
#include <QPointer>

#include <functional>

namespace {

// Fixture for the windows that the history dialog opens. It builds on the shared dialog fixture
// and adds two things: a cleanup that closes leftover windows, and a keyboard-only way to reach an
// image preview that the tests below share.
class HistoryDialogWindowsX11Test : public HistoryDialogX11Test {
protected:
    // The QR code and Quick Look windows are found through their static current() accessors, so
    // one left open by a failed assertion could still be there for the next test. Both are closed
    // before the base class tears down its own state.
    void TearDown() override
    {
        if (TextQRCodeWindowController* qr = TextQRCodeWindowController::current()) {
            qr->close();
        }
        if (HistoryFileQuickLookWindowController* quickLook = HistoryFileQuickLookWindowController::current()) {
            quickLook->close();
        }
        HistoryDialogX11Test::TearDown();
    }

    // Opens the preview of the first image with the keyboard, as a user does:
    // the cursor onto the image's tile, then Space.
    HistoryPreviewWindowController* previewFirstImage(HistoryPanelContentView& content)
    {
        // The checks in this helper are EXPECT, because a fatal ASSERT can only be used in a
        // function returning void. Failures are recorded here and the caller stops on the null
        // result.
        const std::optional<HistoryEntry> image = firstEntry(HistoryEntryKind::Type::image);
        EXPECT_TRUE(image);
        const QString id = historyPanelEntryID(*image);
        // Presses Right at most four times, and not at all if the cursor is already on the image.
        // With the image in the third place and the cursor on the first, two presses are made. The
        // check after the loop reports an image that was not reached.
        for (int i = 0; i < 4 && content.keyboardEntryID() != id; ++i) {
            EXPECT_TRUE(arrowMovesTheCursor(content, "Right"));
        }
        EXPECT_EQ(content.keyboardEntryID(), id);
        EXPECT_TRUE(typeInto(controller->dialogPanel(), { "space" }));
        // Waiting for the keyboard as well as for the window matters: keys typed by the caller
        // right after this would otherwise go to whichever window still had the focus.
        EXPECT_TRUE(runUntil([&] { return previews->isOpen() && hasKeyboard(previews->controller()->window()); }));
        return previews->isOpen() ? previews->controller() : nullptr;
    }
};

TEST_F(HistoryDialogWindowsX11Test, EditInThePreviewOfAnUnlockedDialogHandsItsImageToTheEditor)
{
    struct Way {
        const char* name;
        // What the user presses in the preview; Edit follows on its release.
        std::function<QPoint(HistoryPreviewWindowController&)> press;
        // Null when the mouse press and release alone trigger Edit; otherwise the key typed into
        // the preview after the release.
        const char* thenKey;
    };
    const Way ways[] = {
        { "the Edit button", [this](HistoryPreviewWindowController& preview) { return centreOf(preview.editButton()); },
            nullptr },
        { "a click into the picture, then E",
            [this](HistoryPreviewWindowController& preview) { return centreOf(preview.contentArea()); }, "e" },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each round expects exactly one edited entry, so the entry recorded by the previous round
        // has to go first.
        edited.clear();
        HistoryPanelContentView* content = open();
        ASSERT_TRUE(content);
        ASSERT_TRUE(runUntil([&] { return dialogHasKeyboard(); }));
        HistoryPreviewWindowController* preview = previewFirstImage(*content);
        ASSERT_TRUE(preview);
        // A copy taken while the preview is open, since by the time it is compared with the edited
        // entry the preview has closed.
        const HistoryEntry shown = preview->currentEntry();
        ASSERT_EQ(shown.kind.type, HistoryEntryKind::Type::image);

        // Press and release are separate steps so that the dialog can react to the press while the
        // button is still down. The preview must survive that moment for the release to act on it.
        ASSERT_TRUE(pressAndLetTheDialogDecide(way.press(*preview)));
        ASSERT_TRUE(releaseTheButton());
        if (way.thenKey) {
            ASSERT_TRUE(typeInto(preview->window(), { way.thenKey }));
        }
        ASSERT_TRUE(runUntil([&] { return !edited.empty(); }));
        ASSERT_EQ(edited.size(), 1u);
        EXPECT_EQ(edited.front().fileURL, shown.fileURL);
        EXPECT_FALSE(previews->isOpen());
        // The unlocked dialog steps aside for the editor.
        EXPECT_TRUE(runUntil([&] { return controller->dialogPanel() == nullptr; }));
    }
}

TEST_F(HistoryDialogWindowsX11Test, ClosingTheDialogClosesItsPreview)
{
    HistoryPanelContentView* content = open();
    ASSERT_TRUE(content);
    ASSERT_TRUE(runUntil([&] { return dialogHasKeyboard(); }));
    ASSERT_TRUE(previewFirstImage(*content));

    // The dialog panel must be gone as soon as this call returns, while the preview is given time
    // to close.
    controller->toggleFromUserRequest(true);
    ASSERT_EQ(controller->dialogPanel(), nullptr);
    EXPECT_TRUE(runUntil([&] { return !previews->isOpen(); }));
    // Closing the preview along with the dialog must not count as an Edit.
    EXPECT_TRUE(edited.empty());
}

enum class Opened { preview, quickLook, qrCode };
enum class Lock { unlocked, locked };

struct Case {
    Opened opened;
    Lock lock;
};

// Builds the readable suffix of each test name, for example QRCodeOfALockedDialog for qrCode with
// locked. GoogleTest needs these names to be unique and free of spaces and punctuation.
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    const char* opened = info.param.opened == Opened::preview ? "Preview"
        : info.param.opened == Opened::quickLook              ? "QuickLook"
                                                              : "QRCode";
    return std::string(opened) + (info.param.lock == Lock::locked ? "OfALockedDialog" : "OfAnUnlockedDialog");
}

class HistoryDialogOpensX11Test : public HistoryDialogWindowsX11Test, public ::testing::WithParamInterface<Case> {
protected:
    // The window, opened from the dialog as the user does; Right in it
    // changes what `moved` reads (left empty for the QR code).
    QWidget* openWindow(HistoryPanelContentView& content, std::function<int()>* moved)
    {
        switch (GetParam().opened) {
        case Opened::preview: {
            // The lambda looks the controller up at each call instead of keeping the pointer, so
            // it yields -1 rather than touching a controller that has gone.
            HistoryPreviewWindowController* preview = previewFirstImage(content);
            *moved = [this] { return previews->controller() ? previews->controller()->currentIndex() : -1; };
            return preview ? preview->window() : nullptr;
        }
        case Opened::quickLook: {
            const std::optional<HistoryEntry> files = firstEntry(HistoryEntryKind::Type::files);
            EXPECT_TRUE(files);
            content.presentFilePreview(*files);
            HistoryFileQuickLookWindowController* quickLook = HistoryFileQuickLookWindowController::current();
            *moved = [] {
                const HistoryFileQuickLookWindowController* current = HistoryFileQuickLookWindowController::current();
                return current ? current->currentIndex() : -1;
            };
            return quickLook ? quickLook->window() : nullptr;
        }
        case Opened::qrCode: {
            const std::optional<HistoryEntry> text = firstEntry(HistoryEntryKind::Type::text);
            EXPECT_TRUE(text);
            content.presentPreview(*text);
            // The text has to be loaded before Q is typed, as being open is not enough for this
            // step.
            EXPECT_TRUE(runUntil([&] { return previews->isOpen() && previews->controller()->isTextLoaded(); }));
            // Q in the text's preview: it closes and the QR code opens.
            EXPECT_TRUE(typeInto(previews->controller()->window(), { "q" }));
            EXPECT_TRUE(runUntil([] { return TextQRCodeWindowController::current(); }));
            TextQRCodeWindowController* qr = TextQRCodeWindowController::current();
            return qr ? qr->window() : nullptr;
        }
        }
        return nullptr;
    }

    // Where a click lands inside the window without acting on anything.
    QWidget* insideSpotOf(QWidget* window) const
    {
        // For the QR code the click goes to the code view; the other windows are clicked at their
        // own centre.
        if (GetParam().opened == Opened::qrCode && TextQRCodeWindowController::current()) {
            return TextQRCodeWindowController::current()->codeView();
        }
        return window;
    }
};

TEST_P(HistoryDialogOpensX11Test, TheWindowStandsAboveTheDialogAndHasTheKeyboardUntilEscapeGivesItBack)
{
    // QPointer turns null when its object is destroyed, so the later checks can tell that the
    // dialog, its content or the window was deleted instead of using a dangling pointer.
    const QPointer<HistoryPanelContentView> content(open());
    ASSERT_TRUE(content);
    ASSERT_TRUE(runUntil([&] { return dialogHasKeyboard(); }));
    // Locking happens before the window opens, so that both lock states go through the same steps
    // from here on.
    if (GetParam().lock == Lock::locked) {
        clickAt(centreOf(content->lockButton()));
        ASSERT_TRUE(runUntil([&] { return content->isLocked(); }));
    }
    const QPointer<HistoryFloatingPanel> dialog(controller->dialogPanel());

    std::function<int()> moved;
    const QPointer<QWidget> window(openWindow(*content, &moved));
    ASSERT_TRUE(window);
    ASSERT_TRUE(runUntil([&] { return window->isVisible() && hasKeyboard(window); }));
    EXPECT_TRUE(runUntil([&] { return standsAbove(window, dialog); }));

    // A click into it is no click outside the dialog.
    ASSERT_TRUE(pressAndLetTheDialogDecide(centreOf(insideSpotOf(window))));
    ASSERT_TRUE(releaseTheButton());
    ASSERT_TRUE(dialog && content);
    ASSERT_EQ(controller->dialogPanel(), dialog);
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_TRUE(runUntil([&] { return hasKeyboard(window); }));
    EXPECT_TRUE(standsAbove(window, dialog));

    // Empty for the QR code, which has no index to move through, so the check for typed keys is
    // skipped there.
    if (moved) {
        const int before = moved();
        ASSERT_TRUE(typeInto(window, { "Right" }));
        EXPECT_TRUE(runUntil([&] { return moved() != before; })) << "typed keys reach it";
    }
    ASSERT_TRUE(typeInto(window, { "Escape" }));
    // Hidden and deleted both count as closed, and the null test comes first so that a deleted
    // window is never asked for its visibility.
    ASSERT_TRUE(runUntil([&] { return !window || !window->isVisible(); }));
    EXPECT_TRUE(runUntil([&] { return dialogHasKeyboard(); })) << "back to the dialog";
    ASSERT_TRUE(content);
    EXPECT_TRUE(arrowMovesTheCursor(*content, "Left"));
    // The same panel object must still be there: a dialog that closed and opened anew would fail
    // here.
    EXPECT_EQ(controller->dialogPanel(), dialog);
}

// Covers all six pairs of the three windows and the two lock states.
INSTANTIATE_TEST_SUITE_P(FromTheDialog, HistoryDialogOpensX11Test,
    ::testing::Values(Case { Opened::preview, Lock::unlocked }, Case { Opened::preview, Lock::locked },
        Case { Opened::quickLook, Lock::unlocked }, Case { Opened::quickLook, Lock::locked },
        Case { Opened::qrCode, Lock::unlocked }, Case { Opened::qrCode, Lock::locked }),
    caseName);

} // namespace
