/*
 * Runs the share window from start to finish with scripted callbacks in place of a running
 * instance, a program launch and a log. The window copies the shared image, offers the copy to a
 * running instance first, and launches the program with a link only when no instance answers. It
 * then emits finished with 0, or with 1 after showing a message. The tests read the recorded
 * calls, the exit code and the last status text.
 */
#include "ShareExtension/ShareViewController.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

struct Recorded {
    QStringList notified;
    QList<QUrl> launched;
    QStringList logged;
    // Stays empty until the window has finished, which is what run() waits for.
    std::optional<int> exitCode;
};

class ShareViewControllerTest : public ::testing::Test {
protected:
    QString imageFile(const QString& name)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = source_.filePath(name);
        // The format is always PNG, whatever extension the name has.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Runs the window until it finishes.
    Recorded run(const QStringList& arguments, bool instanceAnswers, bool launchWorks)
    {
        // The callbacks hold references to this object. It is declared before the window, so it is
        // destroyed after it.
        Recorded recorded;
        ShareViewController::Handover handover;
        handover.handoffDirectory = [this] { return std::optional<QString>(handoff_.path()); };
        handover.notifyRunningInstance = [&](const QString& file) {
            recorded.notified << file;
            return instanceAnswers;
        };
        handover.launchContainingApplication = [&](const QUrl& link) {
            recorded.launched << link;
            return launchWorks;
        };
        handover.log = [&](const QString& line) { recorded.logged << line; };
        ShareViewController window(arguments, std::move(handover));
        // The text and the spinner are already in place before the window is shown.
        EXPECT_EQ(window.statusText(), QStringLiteral("Opening vistel"));
        EXPECT_TRUE(window.isSpinning());
        // Connected before show(), so a finish that comes early is not missed.
        QObject::connect(
            &window, &ShareViewController::finished, &window, [&](int exitCode) { recorded.exitCode = exitCode; });
        window.show();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return recorded.exitCode.has_value(); }, 20000));
        if (recorded.exitCode == 1) {
            EXPECT_FALSE(window.isSpinning());
            // The window is gone when run() returns, so a failure's message is saved here. After a
            // success the member keeps its earlier value.
            lastStatus_ = window.statusText();
        }
        return recorded;
    }

    QTemporaryDir source_;
    QTemporaryDir handoff_;
    QString lastStatus_;
};

TEST_F(ShareViewControllerTest, ARunningInstanceGetsTheCopyAndNothingIsLaunched)
{
    const Recorded recorded = run({ imageFile(QStringLiteral("photo.jpg")) }, true, true);
    EXPECT_EQ(recorded.exitCode, 0);
    ASSERT_EQ(recorded.notified.size(), 1);
    EXPECT_EQ(QFileInfo(recorded.notified[0]).absolutePath(), handoff_.path());
    EXPECT_TRUE(recorded.notified[0].endsWith(QStringLiteral("-photo.jpg")));
    // A launch would have worked in this run, so the empty list shows that the instance's answer
    // was enough.
    EXPECT_TRUE(recorded.launched.isEmpty());
}

TEST_F(ShareViewControllerTest, WithoutAnInstanceTheProgramIsStartedWithTheLink)
{
    const Recorded recorded = run({ imageFile(QStringLiteral("shot.png")) }, false, true);
    EXPECT_EQ(recorded.exitCode, 0);
    ASSERT_EQ(recorded.launched.size(), 1);
    const QString file = QUrlQuery(recorded.launched[0]).queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded);
    // The link names the same copy that was first offered to an instance. value(0) gives an empty
    // string if nothing was offered, which fails the comparison without a crash.
    EXPECT_EQ(file, recorded.notified.value(0));
    // The window has been destroyed by now, but the copy must remain for the started program to
    // read.
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(ShareViewControllerTest, FailuresAreShownAndEndWithAnError)
{
    // The name promises an image and the content is text, so the file is chosen as candidate and
    // fails only when it is read.
    QFile text(source_.filePath(QStringLiteral("text.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();
    struct Case {
        QStringList arguments;
        bool launchWorks;
        QString message;
    };
    // The cases fail one stage after another: no argument, only a remote address, an unreadable
    // file, and a launch that does not work.
    const Case cases[] = {
        { {}, true, QStringLiteral("No image found") },
        { { QStringLiteral("https://example.com/a.png") }, true, QStringLiteral("No image found") },
        { { text.fileName() }, true, QStringLiteral("Unable to read image") },
        { { imageFile(QStringLiteral("fine.png")) }, false, QStringLiteral("Unable to open vistel") },
    };
    for (const Case& c : cases) {
        // No instance ever answers here, so the good image in the last case gets as far as the
        // failing launch.
        const Recorded recorded = run(c.arguments, false, c.launchWorks);
        EXPECT_EQ(recorded.exitCode, 1) << c.message.toStdString();
        EXPECT_EQ(lastStatus_, c.message);
    }
}

} // namespace
