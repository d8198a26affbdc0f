#include "Platform/KeyMapping.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/ShortcutRecorderRow.h"
#include "Settings/ShortcutsPane.h"
#include "Settings/TabButton.h"
#include "Settings/ToolbarItemTile.h"
#include "Settings/ToolbarLayoutPreviewView.h"
#include "Settings/ToolbarPreviewScrollView.h"
#include "Settings/ToolbarPreviewStripView.h"
#include "Settings/ToolbarSettingsPane.h"
#include "Settings/ToolbarSlotGridView.h"
#include "Trigger/HotkeyManager.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToolTipWindow.h"
#include "Utilities/DefaultsLanguage.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QCursor>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

QStringList at(QPoint point)
{
    return { QString::number(point.x()), QString::number(point.y()) };
}

// The real settings window under openbox, with the pointer and the wheel of
// XTest.
class SettingsPointerX11Test : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(startWindowManager());
        // The pointer starts away from where the window will be.
        xdotool({ "mousemove", "3800", "1060" });
        fakes_.permissions->set({ true, true, {} });
        controller_ = std::make_unique<SettingsWindowController>(fakes_.services());
        controller_->showAsSettings(false);
        ASSERT_TRUE(TestSupport::waitUntilShown(*controller_->window(), kScreenMs));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return placedByWindowManager(); }, kScreenMs));
    }

    // Whether openbox has framed the window and Qt knows where it put it: the
    // points the test computes are then where XTest moves the pointer.
    bool placedByWindowManager() const
    {
        xcb_connection_t* c = server->connection();
        const auto window = xcb_window_t(controller_->window()->winId());
        TestSupport::XcbReply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, server->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr));
        TestSupport::XcbReply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, server->root(), 0, 0), nullptr));
        return extents && xcb_get_property_value_length(extents.get()) == 16 && origin
            && QPoint(origin->dst_x, origin->dst_y) == controller_->window()->mapToGlobal(QPoint(0, 0));
    }

    void TearDown() override
    {
        controller_.reset();
        X11DesktopTest::TearDown();
    }

    SettingsView& view() { return *controller_->settingsView(); }

    std::vector<TabButton*> litTabs()
    {
        std::vector<TabButton*> lit;
        for (TabButton* button : view().tabButtons()) {
            if (button->isHovered()) {
                lit.push_back(button);
            }
        }
        return lit;
    }

    // The tab whose visible part holds the pointer, if any.
    TabButton* tabUnderPointer()
    {
        for (TabButton* button : view().tabButtons()) {
            if (button->visibleRegion().boundingRect().contains(button->mapFromGlobal(QCursor::pos()))) {
                return button;
            }
        }
        return nullptr;
    }

    static QPoint centreOf(const QWidget& widget) { return widget.mapToGlobal(widget.rect().center()); }

    // Turns the wheel a notch at a time, each waited for, until the strip is
    // scrolled to the offset; a notch that moves nothing fails. (A notch at the
    // end would scroll the page under the pointer.)
    static bool wheelUntil(const ToolbarPreviewScrollView& scroll, const char* button, int offset)
    {
        for (int notch = 0; notch < 40 && scroll.scrollOffset() != offset; ++notch) {
            const int before = scroll.scrollOffset();
            xdotool({ "click", button });
            if (!TestSupport::waitUntil([&] { return scroll.scrollOffset() != before; }, kScreenMs)) {
                return false;
            }
        }
        return scroll.scrollOffset() == offset;
    }

    // Whether the item's cell lies wholly in the part of the strip that shows.
    static bool cellShows(const ToolbarPreviewScrollView& scroll, size_t index)
    {
        const QRectF cell = scroll.strip()->cell(index).translated(scroll.strip()->pos());
        return QRectF(scroll.rect()).contains(cell);
    }

    TestSupport::ScopedDefaults defaults_;
    TestSupport::SettingsTestServices fakes_;
    std::unique_ptr<SettingsWindowController> controller_;
};

} // namespace

TEST_F(SettingsPointerX11Test, TheTabHighlightFollowsThePointerAfterTheSidebarScrolls)
{
    TabButton* start = view().tabButtons().at(1);
    const QPoint spot = centreOf(*start);
    xdotool(QStringList { "mousemove" } + at(spot));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return litTabs() == std::vector { start }; }, kScreenMs));

    // A notch of the wheel scrolls the list under the still pointer: the tab
    // now under it is lit, and only that one.
    xdotool({ "click", "5" });
    TabButton* scrolledTo = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            scrolledTo = tabUnderPointer();
            return scrolledTo && scrolledTo != start && litTabs() == std::vector { scrolledTo };
        },
        kScreenMs));

    // Straight onto another tab in full view, in one jump, and back.
    TabButton* other = nullptr;
    for (TabButton* button : view().tabButtons()) {
        if (!button->isHovered() && button->visibleRegion().boundingRect() == button->rect()) {
            other = button;
        }
    }
    ASSERT_TRUE(other);
    xdotool(QStringList { "mousemove" } + at(centreOf(*other)));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return litTabs() == std::vector { other }; }, kScreenMs));
    xdotool(QStringList { "mousemove" } + at(spot));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return litTabs() == std::vector { scrolledTo }; }, kScreenMs));

    // Scrolled back under the still pointer, then out of the window in one jump.
    xdotool({ "click", "4" });
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return tabUnderPointer() == start && litTabs() == std::vector { start }; }, kScreenMs));
    xdotool({ "mousemove", "3800", "1060" });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return litTabs().empty(); }, kScreenMs));
}

// The default layout has more main items than the preview is wide, and twelve
// side items more than the selection is tall: the wheel over either strip
// brings its last items into view and stops at its end.
TEST_F(SettingsPointerX11Test, TheToolbarPreviewStripsScrollWithTheWheel)
{
    view().selectTab(SettingsTab::toolbar);
    ToolbarLayoutPreviewView& preview = *view().toolbarPane()->preview();
    const auto& all = ToolbarLayout::canonicalOrder();
    const ToolbarLayout twelveSide { ToolbarLayout::defaultLayout().primary, { all.begin(), all.begin() + 12 }, {} };
    struct Case {
        const char* what;
        std::optional<ToolbarLayout> layout;
        ToolbarPreviewScrollView* (ToolbarLayoutPreviewView::*strip)() const;
    };
    const Case cases[] = {
        { "main items of the default layout", std::nullopt, &ToolbarLayoutPreviewView::primaryScrollView },
        { "twelve side items", twelveSide, &ToolbarLayoutPreviewView::sideScrollView },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.layout) {
            preview.setToolbarLayout(*c.layout);
        }
        ToolbarPreviewScrollView& scroll = *(preview.*c.strip)();
        const size_t last = scroll.strip()->items().size() - 1;
        ASSERT_TRUE(TestSupport::waitUntil([&] { return scroll.isVisible() && scroll.maximumOffset() > 0; }));
        EXPECT_FALSE(cellShows(scroll, last));

        // Onto the strip, once Qt has seen the pointer there.
        xdotool(QStringList { "mousemove" } + at(centreOf(scroll)));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return scroll.strip()->underMouse(); }, kScreenMs));
        ASSERT_TRUE(wheelUntil(scroll, "5", scroll.maximumOffset()));
        EXPECT_TRUE(cellShows(scroll, last));
        EXPECT_FALSE(cellShows(scroll, 0));
        ASSERT_TRUE(wheelUntil(scroll, "4", 0));
        EXPECT_TRUE(cellShows(scroll, 0));
    }
}

// An edit is confirmed, without a copy shortcut of the user's, by the double
// tap of Ctrl, a double click or ✓; Return does not. The Copy row, the
// confirm tile's badge and the tip over the tile say so, in each language
// that has its own settings texts.
TEST_F(SettingsPointerX11Test, TheCopyRowAndTheConfirmTileSayWhatConfirms)
{
    const QString returnKey = HotkeyManager::keyString(KeyMapping::kVK_Return);
    ToolbarItemTile* tile = nullptr;
    for (ToolbarSlotGridView* grid : { view().toolbarPane()->primaryGrid(), view().toolbarPane()->sideGrid() }) {
        tile = tile ? tile : grid->tile(ToolbarItemID::confirm);
    }
    ASSERT_TRUE(tile);
    struct Case {
        AppLanguage language;
        QString doubleClick;
    };
    const Case cases[] = {
        { AppLanguage::en, QStringLiteral("double-click") },
        { AppLanguage::fr, QStringLiteral("double-clic") },
        { AppLanguage::ru, QStringLiteral("клик ×2") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.language).toStdString());
        Defaults::setLanguage(c.language);
        view().selectTab(SettingsTab::shortcuts);
        const QString row = view().shortcutsPane()->row("clipboard")->displayText();

        view().selectTab(SettingsTab::toolbar);
        view().detailScrollArea()->ensureWidgetVisible(tile);
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return tile->isVisible() && tile->visibleRegion().boundingRect() == tile->rect(); }));
        xdotool(QStringList { "mousemove" } + at(centreOf(*tile)));
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return ToolTipWindow::current() && ToolTipWindow::current()->isVisible(); }, kScreenMs));
        const QString tip = ToolTipWindow::current()->text();
        xdotool({ "mousemove", "3800", "1060" });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !ToolTipWindow::current(); }, kScreenMs));

        for (const QString& text : { row, tile->badgeText(), tip }) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_TRUE(text.contains(QLatin1String("Ctrl")));
            EXPECT_TRUE(text.contains(c.doubleClick));
            EXPECT_TRUE(text.contains(QChar(0x2713)));
            EXPECT_FALSE(text.contains(returnKey, Qt::CaseInsensitive));
        }
    }
}

// A window comes over the lit tab (the capture overlay, which takes the
// keyboard, or a window of another program) and the pointer goes on over it:
// no tab is lit while the window covers the sidebar, nor once it has gone with
// the pointer elsewhere; a tab lights again when the pointer comes back.
TEST_F(SettingsPointerX11Test, NoTabStaysLitUnderAWindowThatCoveredItOrAfterItWent)
{
    const QRect screen(0, 0, 3840, 1080);
    struct Cover {
        const char* what;
        std::function<void()> show;
        std::function<void()> hide;
    };
    QWidget overlay;
    FloatingWindowStack::shared().configure(&overlay,
        { FloatingWindowLevel::overlayPanel, FloatingWindowOptions::Mouse::accepted,
            FloatingWindowOptions::Keyboard::accepted, {} });
    overlay.setGeometry(screen);
    const Cover covers[] = {
        { "our overlay with the keyboard",
            [&] {
                FloatingWindowStack::shared().orderFront(&overlay);
                overlay.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&overlay, kScreenMs));
            },
            [&] { FloatingWindowStack::shared().orderOut(&overlay); } },
        { "a window of another program",
            [&] {
                server->createWindow(screen, 0x204060, TestSupport::X11TestServer::WindowOptions { true, false, true });
                server->sync();
            },
            [&] {
                server->destroyWindows();
                server->sync();
            } },
    };
    TabButton* tab = view().tabButtons().at(2);
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.what);
        xdotool(QStringList { "mousemove" } + at(centreOf(*tab)));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return litTabs() == std::vector { tab }; }, kScreenMs));

        ASSERT_NO_FATAL_FAILURE(cover.show());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return litTabs().empty(); }, kScreenMs)) << "lit under the window";
        xdotool({ "mousemove", "3800", "1060" });
        cover.hide();
        // Nothing more reaches the settings window: the pointer is elsewhere.
        QTest::qWait(500);
        EXPECT_TRUE(litTabs().empty()) << "lit after the window went";

        xdotool(QStringList { "mousemove" } + at(centreOf(*tab)));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return litTabs() == std::vector { tab }; }, kScreenMs));
        xdotool({ "mousemove", "3800", "1060" });
        EXPECT_TRUE(TestSupport::waitUntil([&] { return litTabs().empty(); }, kScreenMs));
    }
}
