/*
 * Puts the chip over a plain window on a live X11 display, checks its rectangle and percent text,
 * then clicks through its centre and expects the press in the window below. Last, it dismisses the
 * chip and waits until the object is gone.
 */
#include "Upload/Window/UploadProgressWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts the presses that reach it.
class ClickTarget final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

bool xdotool(const QStringList& arguments)
{
    // A tool that cannot be started or runs past ten seconds counts as a failure, just like a
    // non-zero exit code.
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

} // namespace

TEST(UploadProgressChip, SitsBelowTheScreenTopAndLetsClicksThrough)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs the private X server";
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect frame = screen->geometry();
    ClickTarget below;
    below.setWindowFlags(Qt::FramelessWindowHint);
    // The target spans y + 40 to y + 200 and 400 px across the middle, so it surrounds the chip's
    // 240 by 56 rectangle at y + 80.
    below.setGeometry(frame.x() + frame.width() / 2 - 200, frame.y() + 40, 400, 160);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below, 30000));

    auto* chip = new UploadProgressWindow(QStringLiteral("Amazon S3"));
    chip->show(screen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chip, 30000));
    chip->setProgress(0.42);
    EXPECT_EQ(chip->geometry(), QRect(frame.x() + (frame.width() - 240) / 2, frame.y() + 80, 240, 56));
    EXPECT_EQ(chip->percentText(), QStringLiteral("42%"));
    if (const QString folder = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        chip->grab().save(QDir(folder).filePath(QStringLiteral("upload-chip.png")));
    }

    const QPoint centre = chip->geometry().center();
    // The click has to come from the X server: an event sent straight to a widget would skip the
    // window stacking under test.
    ASSERT_TRUE(xdotool({ "mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1" }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return below.presses == 1; }, 30000));
    // QPointer becomes null once the chip is deleted, which makes its destruction after dismiss()
    // observable.
    const QPointer<UploadProgressWindow> watched = chip;
    chip->dismiss();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 30000));
}
