/*
 * Checks the QR code made from a text at three levels: which texts are accepted, how the image is
 * scaled, and how the window that shows it opens, is replaced and closes. The image tests need no
 * window and decode the result to prove it readable. The window test hands in a fake pointer,
 * presses at chosen places and counts the registered monitors, which shows whether a closed window
 * has let go of its own.
 */
#include "History/Preview/TextQRCodeImage.h"
#include "History/Preview/TextQRCodeWindowController.h"
#include "UI/YUpGeometry.h"
#include "support/historypanel/FakeHistoryPanelPointer.h"
#include "support/historypanel/QRCodeReading.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

// The limit counts UTF-8 bytes, not characters: 400 characters of three bytes make 1,200 and fail,
// while 341 of them plus one byte make exactly 1,024 and pass. A lone surrogate has no valid UTF-8
// form. The check and the image maker must agree on each row.
TEST(TextQRCodeImageTest, AcceptsOneToTenTwentyFourBytesOfUtf8)
{
    const QString threeBytes(QChar(0x4E2D));
    const struct {
        const char* name;
        QString text;
        bool accepted;
    } rows[] = {
        { "empty", QString(), false },
        { "1,024 bytes", QString(1024, QLatin1Char('a')), true },
        { "1,025 bytes", QString(1025, QLatin1Char('a')), false },
        { "400 three-byte characters", threeBytes.repeated(400), false },
        { "341 three-byte characters and one byte", threeBytes.repeated(341) + QLatin1Char('a'), true },
        { "an unpaired surrogate", QString(QChar(0xD800)), false },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TextQRCodeWindowController::canGenerateQRCode(row.text), row.accepted) << row.name;
        EXPECT_EQ(TextQRCodeImage::make(row.text).has_value(), row.accepted) << row.name;
    }
}

TEST(TextQRCodeImageTest, ScalesByWholePixelsToAtMostTenTwentyFour)
{
    // 1024 / 29 is 35.3, cut to 35; a factor of 36 would give 1,044 pixels. For 1,100 modules the
    // quotient is 0, so the factor is held at 1.
    EXPECT_EQ(TextQRCodeImage::scale(29), 35);
    EXPECT_EQ(29 * TextQRCodeImage::scale(29), 1015);
    EXPECT_EQ(TextQRCodeImage::scale(1100), 1);

    const QString text = QStringLiteral("https://example.org/a?b=c \u00e9\u4e2d");
    const std::optional<QImage> modules = TextQRCodeImage::modules(text);
    const std::optional<QImage> image = TextQRCodeImage::make(text);
    ASSERT_TRUE(modules && image);
    const int factor = TextQRCodeImage::scale(modules->width());
    EXPECT_EQ(image->width(), modules->width() * factor);
    EXPECT_LE(image->width(), 1024);
    // Nearest neighbour: only black and white, no grey edges.
    for (int y = 0; y < image->height(); y += 7) {
        for (int x = 0; x < image->width(); x += 7) {
            const int gray = qGray(image->pixel(x, y));
            ASSERT_TRUE(gray == 0 || gray == 255) << x << "," << y;
        }
    }
    EXPECT_EQ(readQRCode(*image), text.toStdString());
}

TEST(TextQRCodeWindowTest, ShowsTheCodeAtItsSizeAndClosesOnOutsideClicksOnly)
{
    FakeHistoryPanelPointer pointer;
    TextQRCodeWindowController::present(QStringLiteral("hello"), QGuiApplication::primaryScreen(), &pointer);
    QPointer<TextQRCodeWindowController> first = TextQRCodeWindowController::current();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->codeView()->size(), QSize(350, 350));
    EXPECT_EQ(first->window()->width(), TextQRCodeWindowController::contentWidth);
    EXPECT_EQ(pointer.monitorCount(), 1);

    // A second text replaces the first window.
    TextQRCodeWindowController::present(QStringLiteral("world"), QGuiApplication::primaryScreen(), &pointer);
    // Deferred deletion waits for its posted event. Delivering it here lets the guarded pointer to
    // the replaced window turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    TextQRCodeWindowController* second = TextQRCodeWindowController::current();
    ASSERT_TRUE(second);
    EXPECT_EQ(pointer.monitorCount(), 1);

    // A text that cannot be encoded leaves the open window alone.
    TextQRCodeWindowController::present(QString(2000, QLatin1Char('x')), nullptr, &pointer);
    EXPECT_EQ(TextQRCodeWindowController::current(), second);

    const QRect frame = second->window()->frameGeometry();
    // The fake pointer takes screen points whose y axis runs upwards, so Qt's global points are
    // converted first.
    const QPointF inside = YUpGeometry::globalToScreen(QPointF(frame.center()));
    pointer.press(HistoryPanelPointer::Button::left, inside);
    EXPECT_TRUE(second->window()->isVisible());
    pointer.press(
        HistoryPanelPointer::Button::left, YUpGeometry::globalToScreen(QPointF(frame.topLeft() - QPoint(40, 40))));
    EXPECT_EQ(TextQRCodeWindowController::current(), nullptr);
    // The window must have removed its monitor by now, because the pointer is a local that ends
    // with this test.
    EXPECT_EQ(pointer.monitorCount(), 0);
}
