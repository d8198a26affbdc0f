#include "Upload/Window/FinderUploadFileRowView.h"
#include "Upload/Window/FinderUploadItem.h"
#include "Upload/Window/FinderUploadLauncher.h"
#include "Upload/Window/FinderUploadWindow.h"
#include "Upload/Window/FinderUploadWindowController.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QColor orange(255, 140, 0);
const QColor blue(30, 60, 200);

// Within a step or two of rounding and the row's drawing.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
        && std::abs(a.blue() - b.blue()) <= 8;
}

std::string name(QColor colour)
{
    return colour.name().toStdString();
}

// Skipped off the private Xvfb.
class UploadThumbnailOnTheDesktop : public TestSupport::X11DesktopTest { };

} // namespace

// A two-colour picture saved as a 1-bit palette PNG, as plain fills often
// are, and large, so that its thumbnail is a strong reduction: the list shows
// its two colours where the picture has them, not black-and-white noise.
TEST_F(UploadThumbnailOnTheDesktop, AOneBitPalettePngShowsItsOwnColours)
{
    ASSERT_TRUE(startWindowManager());
    QTemporaryDir dir;
    QImage picture(2400, 1200, QImage::Format_Mono);
    picture.setColorTable({ orange.rgb(), blue.rgb() });
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, x < picture.width() / 2 ? 0 : 1);
        }
    }
    const QString path = dir.filePath(QStringLiteral("two-colours.png"));
    ASSERT_TRUE(picture.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(26);
    // Bit depth 1, colour type 3 (palette).
    ASSERT_EQ(header.at(24), 1);
    ASSERT_EQ(header.at(25), 3);

    FinderUploadLauncher launcher;
    launcher.showFileUploadDialog({ QUrl::fromLocalFile(path) });
    FinderUploadWindowController* controller = launcher.controller();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), 30000));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->thumbnailsLoaded(); }));

    const QImage thumbnail = controller->items().front()->thumbnail();
    ASSERT_EQ(thumbnail.size(), QSize(96, 48));
    for (int y : { 2, 24, 45 }) {
        EXPECT_TRUE(near(thumbnail.pixelColor(12, y), orange))
            << "left, row " << y << ": " << name(thumbnail.pixelColor(12, y));
        EXPECT_TRUE(near(thumbnail.pixelColor(84, y), blue))
            << "right, row " << y << ": " << name(thumbnail.pixelColor(84, y));
    }

    // On the screen: the 40-point box shows the picture 40 x 20, centred.
    QLabel* view = controller->row(0)->thumbnailView();
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    QImage shown;
    const auto showsColours = [&] {
        shown = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), 40, 40).toImage();
        return near(shown.pixelColor(8, 20), orange) && near(shown.pixelColor(32, 20), blue);
    };
    EXPECT_TRUE(TestSupport::waitUntil(showsColours, 20000))
        << "left " << name(shown.pixelColor(8, 20)) << ", right " << name(shown.pixelColor(32, 20));
    controller->window()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return launcher.controller() == nullptr; }, 30000));
}
