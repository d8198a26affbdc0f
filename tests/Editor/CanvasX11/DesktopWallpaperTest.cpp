/*
 * Checks that the pixmap published on the X root window is what the editor shows as the desktop
 * wallpaper. RootBackground paints and publishes such a pixmap, and the test reads it back twice:
 * directly through X11DesktopPicture, then through the asynchronous DesktopWallpaper::load, whose
 * callback hands over the image in points.
 */
#include "Editor/Canvas/DesktopWallpaper.h"
#include "Platform/DesktopPicture.h"
#include "Platform/X11/X11DesktopPicture.h"

#include "support/x11/X11TestServer.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A root-sized pixmap in one colour, published the way desktop setters do.
class RootBackground {
public:
    // The rgb number goes in as the pixel value itself, so 0x336699 must read back as red 0x33,
    // green 0x66, blue 0x99.
    RootBackground(TestSupport::X11TestServer& server, quint32 rgb, const char* property)
        : server_(server)
    {
        xcb_connection_t* c = server.connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        pixmap_ = xcb_generate_id(c);
        xcb_create_pixmap(
            c, screen->root_depth, pixmap_, server.root(), screen->width_in_pixels, screen->height_in_pixels);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, pixmap_, XCB_GC_FOREGROUND, &rgb);
        const xcb_rectangle_t all { 0, 0, screen->width_in_pixels, screen->height_in_pixels };
        xcb_poly_fill_rectangle(c, pixmap_, gc, 1, &all);
        xcb_free_gc(c, gc);
        // Published after the fill, so a reader that finds the property finds a painted pixmap.
        server.setProperty32(server.root(), property, XCB_ATOM_PIXMAP, { pixmap_ });
        server.sync();
    }
    ~RootBackground()
    {
        // Both names go whichever one was set, and before the pixmap is freed, so that neither
        // property is left naming a dead pixmap.
        for (const char* property : { "_XROOTPMAP_ID", "ESETROOT_PMAP_ID" }) {
            xcb_delete_property(server_.connection(), server_.root(), server_.atom(property));
        }
        xcb_free_pixmap(server_.connection(), pixmap_);
        server_.sync();
    }

private:
    TestSupport::X11TestServer& server_;
    xcb_pixmap_t pixmap_ = 0;
};

} // namespace

TEST(DesktopWallpaperTest, TheRootBackgroundUnderTheScreenIsTheWallpaper)
{
    TestSupport::X11TestServer server;
    ASSERT_TRUE(server.isConnected());
    X11DesktopPicture picture;
    EXPECT_FALSE(picture.rootBackground(QRect(0, 0, 100, 100))) << "no root pixmap set";
    {
        const RootBackground background(server, 0x336699, "ESETROOT_PMAP_ID");
        const auto image = picture.rootBackground(QRect(1920, 0, 1920, 1080));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(1920, 1080));
        EXPECT_EQ(image->pixelColor(10, 10), QColor(0x33, 0x66, 0x99));
    }
    const RootBackground background(server, 0xCC8800, "_XROOTPMAP_ID");
    QObject context;
    std::optional<PointImage> delivered;
    bool done = false;
    DesktopWallpaper::load(
        DesktopPictureFactory::make(), QRect(0, 0, 1920, 1080), 2.0, &context, [&](std::optional<PointImage> image) {
            delivered = std::move(image);
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    ASSERT_TRUE(delivered);
    // 1920 by 1080 pixels at scale 2.0 make 960 by 540 points.
    EXPECT_EQ(delivered->pointSize, QSizeF(960, 540));
    EXPECT_EQ(delivered->pixels.pixelColor(100, 100), QColor(0xCC, 0x88, 0x00));
}
