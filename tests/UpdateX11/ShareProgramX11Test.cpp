/*
 * Runs the vistel-share program as a separate process and checks where a shared image ends up. The
 * fixture gives each test a private session bus, a temporary home with its own runtime, config and
 * data folders, and a magenta test photo. Either the test claims the instance's name on the bus
 * and receives the handed-over path itself, or no one holds the name and the program beside
 * vistel-share is started. While the share program runs, this process keeps handling events, since
 * it may be the one that has to answer on the bus.
 */
#include "Platform/FileNameBytes.h"
#include "Platform/Linux/DBusSessionBus.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "support/ByteNamedFiles.h"
#include "support/TestSupport.h"
#include "support/UnusedDisplay.h"
#include "support/dbus/PrivateSessionBus.h"
#include "support/x11/X11DesktopTest.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Matches upper-case hex digits only, in groups of 8, 4, 4, 4 and 12.
const QString uuid = QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

// An exit code of -1 means that the program crashed or had to be killed after the time limit; in
// the second case err stays empty.
struct ShareRun {
    int exitCode = -1;
    QByteArray err;
};

// vistel-share as a file manager starts it: on the private Xvfb and a
// private session bus, with its own runtime folder.
class ShareProgramX11 : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        // Assertions in the base SetUp do not end this one, so its outcome is checked here.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(bus.isRunning());
        const QDir root(home.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("run")) && root.mkpath(QStringLiteral("config"))
            && root.mkpath(QStringLiteral("data")));
        // The runtime folder is set to mode 0700, as the XDG rules ask for XDG_RUNTIME_DIR.
        QFile::setPermissions(
            root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only the path is set here; the folder is left for the share program to create, so that
        // its mode can be tested.
        handoffFolder = root.filePath(QStringLiteral("run/vistel/vistel-share-handoff"));
        photo = root.filePath(QStringLiteral("photo.jpg"));
        // Plain magenta is easy to find again in a screenshot of the desktop, which is how the
        // last test knows that the image is on screen.
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(QColor(0xff, 0x00, 0xff));
        ASSERT_TRUE(image.save(photo, "JPEG", 100));
    }

    // Builds on the system environment but points each folder and the bus at the fixture's own, so
    // the user's settings and a running instance stay out of the test.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QDir root(home.path());
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // Runs the share program to its end while this process serves the bus.
    ShareRun share(const QString& program, const QStringList& arguments) const
    {
        return share(program, arguments, environment());
    }
    ShareRun share(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) const
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        ShareRun run;
        // A blocking waitForFinished would stop this process from handling events, and a bus
        // instance claimed in the test could not answer. waitUntil keeps them going while it polls
        // the state.
        if (!TestSupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
            // A program still running after 60 seconds is killed and reaped, and the untouched run
            // reports -1.
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.err = process.readAllStandardError();
        return run;
    }

    // A copy of the share program in a folder of its own, with an optional
    // stand-in "vistel" beside it that records its arguments.
    QString programAlone(bool withStandIn) const
    {
        const QString bin = QDir(home.path()).filePath(QStringLiteral("alone/bin"));
        QDir().mkpath(bin);
        const QString program = bin + QStringLiteral("/vistel-share");
        // QFile::copy refuses to overwrite, so a copy from an earlier call is removed first.
        QFile::remove(program);
        QFile::copy(QStringLiteral(VISTEL_SHARE_BINARY), program);
        if (withStandIn) {
            QFile script(bin + QStringLiteral("/vistel"));
            script.open(QIODevice::WriteOnly);
            // The script writes its first argument to a temporary name and then renames it within
            // the same folder. A test waiting for the final name therefore never reads a
            // half-written file. No newline is added, so the content is the argument itself.
            script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(arguments()) + ".tmp'\nmv '"
                + QFile::encodeName(arguments()) + ".tmp' '" + QFile::encodeName(arguments()) + "'\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return program;
    }
    QString arguments() const { return QDir(home.path()).filePath(QStringLiteral("launched-with")); }

    static QString serviceName() { return QLatin1String(SessionBus::serviceName); }

    // A program the share program started holds the instance's name on the
    // bus; it ends with the test, before the desktop does. Its name goes with
    // its connections, when it exits.
    void TearDown() override
    {
        if (bus.isRunning()) {
            // A separate connection asks the bus who owns the name, so this works whether or not
            // the test opened one of its own.
            const QDBusConnection query = bus.connect(QStringLiteral("query"));
            const QDBusReply<uint> pid = query.interface()->servicePid(serviceName());
            // With no owner the reply is invalid and there is nothing to end. The test's own
            // process can be the owner when it claimed the name itself, and it must not signal
            // itself.
            if (pid.isValid() && pid.value() != uint(::getpid())) {
                ::kill(pid_t(pid.value()), SIGTERM);
                EXPECT_TRUE(TestSupport::waitUntil(
                    [&] { return !query.interface()->isServiceRegistered(serviceName()); }, 30000));
            }
        }
        X11DesktopTest::TearDown();
    }

    TestSupport::PrivateSessionBus bus;
    QTemporaryDir home;
    QString handoffFolder;
    QString photo;
};

TEST_F(ShareProgramX11, TheRunningInstanceGetsAPrivateCopyOverTheBus)
{
    std::vector<QString> handoffs;
    // Its own connection: the process-wide session bus is whichever bus Qt
    // first reached, maybe for an earlier test.
    DBusSessionBus instance(bus.connect(QStringLiteral("instance")));
    // The first callback is of no interest here; the second receives the path of each shared file.
    ASSERT_EQ(instance.claim({ [](const QStringList&) {}, [&](const QString& file) { handoffs.push_back(file); } }),
        SessionBus::Claim::owner);

    const ShareRun run = share(QStringLiteral(VISTEL_SHARE_BINARY), { photo });
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // The callback runs while share() waits, so the path is already here when it returns. Exactly
    // one is expected for one photo.
    ASSERT_EQ(handoffs.size(), 1U);
    // The folder is escaped because it is a literal path inside a pattern. What follows it must be
    // a UUID, a hyphen and the original file name, up to the very end.
    EXPECT_TRUE(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(handoffFolder) + QLatin1Char('/')
        + uuid + QStringLiteral("-photo\\.jpg$"))
                    .match(handoffs[0])
                    .hasMatch())
        << handoffs[0].toStdString();
    QFile copy(handoffs[0]);
    QFile original(photo);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(handoffs[0]).constData(), &info), 0);
    // The mask leaves only the permission bits: 0600 lets the owner alone read and write the copy,
    // and 0700 below keeps others out of the folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(handoffFolder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Names that are no UTF-8, in the forms a file manager or a shell gives
// them: a path, a link with escapes, a name in a working folder that is no
// UTF-8 itself. Each reaches the file's own bytes.
TEST_F(ShareProgramX11, NamesThatAreNoUtf8ReachTheirFile)
{
    std::vector<QString> handoffs;
    DBusSessionBus instance(bus.connect(QStringLiteral("instance")));
    ASSERT_EQ(instance.claim({ [](const QStringList&) {}, [&](const QString& file) { handoffs.push_back(file); } }),
        SessionBus::Claim::owner);

    const QByteArray root = QFile::encodeName(home.path());
    // The bytes FE, C0 and FF never occur in valid UTF-8, so a trip through ordinary text decoding
    // would lose them.
    const QByteArray folder = root + "/shots\xfe\xc0";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    // As a local it ends before the fixture's temporary home is removed.
    const ByteNamedFiles::RemovedAtEnd cleanup(FileNameBytes::decode(folder));
    // A hex escape runs on for as long as hex digits follow; the dot ends this one after FF.
    const QByteArray name = "p\xff.png";
    QFile source(photo);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray image = source.readAll();
    ASSERT_TRUE(ByteNamedFiles::write(FileNameBytes::decode(folder + "/" + name), image));

    struct Case {
        const char* what;
        QByteArray argument;
    };
    // All three name the same file. In the link, %FE%C0 and %FF stand for the raw bytes of the
    // folder and the file; the bare name only has a meaning in the folder the script changes to.
    const Case cases[] = {
        { "path", folder + "/" + name },
        { "link", "file://" + root + "/shots%FE%C0/p%FF.png" },
        { "relative name", name },
    };
    // Through a shell script: its bytes reach the program untouched.
    const QString script = QDir(home.path()).filePath(QStringLiteral("share.sh"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The single quotes pass the bytes through the shell as they are, which works as long as
        // no path holds a quote. With exec the program takes the shell's place, so the exit code
        // is its own.
        file.write("cd '" + folder + "' && exec '" + QFile::encodeName(QStringLiteral(VISTEL_SHARE_BINARY)) + "' '"
            + c.argument + "'\n");
        file.close();
        // Emptied for each case, so the count below belongs to this run alone.
        handoffs.clear();
        const ShareRun run = share(QStringLiteral("/bin/sh"), { script });
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        ASSERT_EQ(handoffs.size(), 1U);
        // The content is the JPEG photo under a .png name; what counts is that the same bytes
        // arrive.
        EXPECT_EQ(ByteNamedFiles::read(handoffs[0]), image);
    }
}

TEST_F(ShareProgramX11, WithoutAnInstanceTheProgramBesideItStartsWithTheLink)
{
    const ShareRun run = share(programAlone(true), { QUrl::fromLocalFile(photo).toString() });
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFile::exists(arguments()); }, 30000));
    QFile launched(arguments());
    ASSERT_TRUE(launched.open(QIODevice::ReadOnly));
    const QUrl link(QString::fromUtf8(launched.readAll()));
    EXPECT_EQ(link.scheme(), QStringLiteral("vistel"));
    EXPECT_EQ(link.host(), QStringLiteral("edit"));
    // The path travels percent-encoded in the query, so it is fully decoded before it is used as a
    // file name.
    const QString file = QUrlQuery(link).queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded);
    EXPECT_EQ(QFileInfo(file).absolutePath(), handoffFolder);
    // The copy has to outlive the share program, since the started program opens it later.
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(ShareProgramX11, FailuresAreShownOnStandardErrorAndEndWithAnError)
{
    const QString notAnImage = QDir(home.path()).filePath(QStringLiteral("notes.png"));
    QFile text(notAnImage);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just text");
    text.close();
    struct Case {
        QString program;
        QStringList arguments;
        QByteArray message;
    };
    // In order: no argument at all, a file whose .png name hides plain text, and a readable photo
    // with neither a running instance nor a vistel beside the program.
    const Case cases[] = {
        { QStringLiteral(VISTEL_SHARE_BINARY), {}, "No image found" },
        { QStringLiteral(VISTEL_SHARE_BINARY), { notAnImage }, "Unable to read image" },
        { programAlone(false), { photo }, "Unable to open vistel" },
    };
    for (const Case& c : cases) {
        const ShareRun run = share(c.program, c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.message.constData();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
    }
}

// Without a display the window would never show, and the program it starts
// would run unseen and take the instance's name from every later launch.
TEST_F(ShareProgramX11, WithoutADisplayItEndsWithAnErrorAndStartsNothing)
{
    const QString missing = TestSupport::unusedLocalDisplay();
    ASSERT_FALSE(missing.isEmpty());
    struct Case {
        QString display; // empty: not set
        QByteArray message;
    };
    const Case cases[] = {
        { QString(), "vistel-share: no X display: DISPLAY is not set" },
        { missing, "vistel-share: cannot open the X display " + missing.toLatin1() },
    };
    const QString program = programAlone(true);
    for (const Case& c : cases) {
        QProcessEnvironment env = environment();
        // With these two gone as well, DISPLAY is the one display setting that differs between the
        // cases.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        if (!c.display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), c.display);
        }
        const ShareRun run = share(program, { photo }, env);
        EXPECT_EQ(run.exitCode, 1) << c.message.constData();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
    }
    EXPECT_FALSE(QFile::exists(arguments())) << "nothing is started without a display";
    // The folder itself may exist, but it must hold no files, hidden ones included.
    EXPECT_FALSE(QDir(handoffFolder).exists() && !QDir(handoffFolder).isEmpty(QDir::Files | QDir::Hidden))
        << "nothing is copied for a program that cannot show it";
}

// The real program, not running yet: started by the share program, it opens
// the shared image in its editor.
TEST_F(ShareProgramX11, TheStartedProgramOpensTheImage)
{
    // Claims no bus name, so the share program has to start the real vistel, which then needs a
    // window manager for its editor window.
    ASSERT_TRUE(startWindowManager());
    const QDir root(home.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("config/autostart")));
    QFile autostart(root.filePath(QStringLiteral("config/autostart/vistel.desktop")));
    ASSERT_TRUE(autostart.open(QIODevice::WriteOnly));
    autostart.write("[Desktop Entry]\nType=Application\nName=vistel\nExec=vistel\n");
    autostart.close();

    const ShareRun run = share(QStringLiteral(VISTEL_SHARE_BINARY), { photo });
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    const auto backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
    // The union of all screens, so the editor is found on whichever one it opens.
    QRect screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens |= screen->geometry();
    }
    // Estimates the magenta area from every fourth pixel of every fourth row, so each hit counts
    // for 16 pixels. The whole photo at full size gives 150 × 100 = 15000 hits, or 240000 pixels;
    // the wait below needs more than 120000, which is over 7500 hits.
    const auto magentaPixels = [&] {
        const QImage shot = backend->grabRoot(screens).convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < shot.height(); y += 4) {
            const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = 0; x < shot.width(); x += 4) {
                const QColor c(line[x]);
                // The limits leave some room because JPEG and scaling can shift the colour
                // slightly.
                count += c.red() > 230 && c.green() < 30 && c.blue() > 230;
            }
        }
        return count * 16;
    };
    // Most of the 600 × 400 image shows (the editor may scale it a little).
    const bool shown = TestSupport::waitUntil([&] { return magentaPixels() > 600 * 400 / 2; }, 60000);
    // The picture is saved whether or not the image showed up, so a failed run can be looked at
    // too.
    if (const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        backend->grabRoot(screens).save(QDir(dir).filePath(QStringLiteral("share-opens-editor.png")));
    }
    EXPECT_TRUE(shown);
    // The started program must also hold the instance's name, so that later shares reach it;
    // TearDown finds it by that name to end it.
    EXPECT_TRUE(bus.connect(QStringLiteral("query")).interface()->isServiceRegistered(serviceName()));
}

} // namespace
