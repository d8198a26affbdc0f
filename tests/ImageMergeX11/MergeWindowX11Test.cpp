/*
 * Runs the merge window as a real window on an X server, from adding images to copying, saving and
 * handing the result to the editor. The fixture replaces the surroundings with fakes and lists:
 * toasts, failures, history entries and closes are collected, and the clock stands still. open()
 * builds a controller, waits for its images to load and shows it; a test then clicks, calls
 * handlers or sends input, waits for the outcome and looks at the document, the files and the
 * collected calls. The last tests go through the launcher, which makes, reuses and drops the
 * controller itself.
 */
#include "Editor/Controls/HUDSlider.h"
#include "History/Store/HistoryManager.h"
#include "History/Store/HistorySettings.h"
#include "ImageMerge/ImageMergeCanvasView.h"
#include "ImageMerge/ImageMergeColorWell.h"
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeLauncher.h"
#include "ImageMerge/ImageMergeRenderer.h"
#include "ImageMerge/ImageMergeTemplateChipButton.h"
#include "ImageMerge/ImageMergeThumbnailListView.h"
#include "ImageMerge/ImageMergeWindow.h"
#include "ImageMerge/ImageMergeWindowController.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/Fakes/FakeExtendedAttributes.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/FileNameBytes.h"
#include "Platform/NotificationCenter.h"
#include "Platform/QtPasteboard.h"
#include "UI/SaveFileDialog.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "support/ByteNamedFiles.h"
#include "support/ClipboardTestImages.h"
#include "support/TestSupport.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// History settings that do not depend on what is stored on the machine: images are kept, up to 50,
// and clipboard texts are not. The copy test needs them so that its one image shows up as an
// entry.
class AlwaysOnHistory final : public HistorySettings {
public:
    bool historyCacheEnabled() const override { return true; }
    bool clipboardTextCacheEnabled() const override { return false; }
    int historyCacheLimit() const override { return 50; }
    int clipboardTextHistoryLimit() const override { return 50; }
    QString recordingSaveDirectory() const override { return {}; }
    QString defaultRecordingDirectory() const override { return {}; }
};

// Counts the releases of a key that reach the program.
class KeyReleases final : public QObject {
public:
    explicit KeyReleases(int key)
        : key_(key)
    {
        // Installed on the application, the filter is offered the events of every object in the
        // main thread. One release can pass through more than one object and be counted again, so
        // tests ask only for a count above 0.
        QCoreApplication::instance()->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The cast is reached only after the type check, as other events are no QKeyEvent. The
        // result of the && adds 1 or 0.
        count += event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == key_;
        // False lets the event go on to its receiver, so watching changes nothing.
        return false;
    }

private:
    int key_;
};

// Counts the paints of one widget made while a condition holds.
class Paints final : public QObject {
public:
    Paints(QWidget* widget, std::function<bool()> condition)
        : condition_(std::move(condition))
    {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter runs before the widget paints, but the paint follows in the same delivery, so
        // a wait that sees the count rise comes after that paint. The condition is asked at each
        // paint event and decides whether it counts.
        count += event->type() == QEvent::Paint && condition_();
        return false;
    }

private:
    std::function<bool()> condition_;
};

// Another client's read of the clipboard; our event loop keeps running to serve it.
QByteArray xclip(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xclip"), arguments);
    // QProcess::waitForFinished would not run the event loop, and xclip would wait for data this
    // process has to send. A program that fails to start also ends as NotRunning and gives an
    // empty result, which the caller takes as a reason to try again.
    TestSupport::waitUntil([&] { return process.state() == QProcess::NotRunning; });
    return process.readAllStandardOutput();
}

class MergeWindowX11Test : public ::testing::Test {
protected:
    // The services put what the window reports into lists a test can compare. Tests that swap a
    // service do so before open(), which passes the services on.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        services.pasteboard = &pasteboard;
        services.addToHistory = [this](const PointImage& image) { history.push_back(image); };
        services.showToast = [this](const QString& key) { toasts.push_back(key); };
        services.showFailure
            = [this](const QString& text, double durationS) { failures.emplace_back(text, durationS); };
        services.now = [] { return QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5)); };
    }

    void TearDown() override
    {
        controller.reset();
        // processEvents leaves deferred deletions alone when no event loop is running, so they are
        // sent by hand. Objects given to deleteLater then go while the fixture's fakes and lists
        // are still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QUrl imageFile(const QString& name, QSize size, QColor color)
    {
        const QString path = dir.filePath(name);
        ClipboardTestImages::filled(size.width(), size.height(), color).save(path, "PNG");
        return QUrl::fromLocalFile(path);
    }

    QUrl textFile(const QString& name)
    {
        // The content is no image whatever the name says; a launcher test gives it a .png name to
        // get a file that fails to load. The file is closed, and so written out, when the function
        // returns.
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("just words");
        return QUrl::fromLocalFile(file.fileName());
    }

    ImageMergeWindowController& open(const QList<QUrl>& urls = {})
    {
        // The new controller is built before the old one is destroyed, so a test that opens a
        // second window resets the first by hand when the two must not overlap. The callback looks
        // up continued at each call, so a replacement works after opening as well.
        controller = std::make_unique<ImageMergeWindowController>(
            std::make_shared<ImageMergeDocument>(), [this](const PointImage& image) { return continued(image); },
            [this] { ++closes; }, services);
        controller->appendImages(urls);
        // Loading goes on after appendImages returns, so the document is complete only after this
        // wait.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !controller->isLoading(); }));
        controller->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window(), 30000));
        return *controller;
    }

    // The visible save panel of the window.
    QFileDialog* savePanel() const
    {
        QFileDialog* panel = nullptr;
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            // Cleared on each try, so a panel that was hidden since the last one is not returned.
            // After a timeout the result is null, which callers check before use.
            panel = nullptr;
            for (QFileDialog* candidate : controller->window()->findChildren<QFileDialog*>()) {
                // An earlier save may have left its hidden panel among the children.
                if (candidate->isVisible()) {
                    panel = candidate;
                }
            }
            return panel != nullptr;
        }));
        return panel;
    }

    std::vector<bool> outputEnabled() const
    {
        return { controller->copyButton()->isEnabled(), controller->saveButton()->isEnabled(),
            controller->continueButton()->isEnabled() };
    }

    // What the X server shows of the window, kept when VISTEL_SCREENSHOT_DIR names a folder.
    QImage shoot(const QString& name)
    {
        QImage shot;
        QImage previous;
        // Two grabs 80 ms apart have to be equal, so the picture is taken once painting has
        // settled. The first try cannot pass, as there is no earlier grab to compare. If the
        // window does not settle in time, the last grab is returned.
        TestSupport::waitUntil([&] {
            previous = shot;
            QTest::qWait(80);
            shot = controller->window()->screen()->grabWindow(controller->window()->winId()).toImage();
            return !shot.isNull() && shot == previous;
        });
        if (const QString out = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR"); !out.isEmpty()) {
            shot.save(QDir(out).filePath(name + ".png"));
        }
        return shot;
    }

    TestSupport::ScopedDefaults defaults;
    QTemporaryDir dir;
    FakePasteboard pasteboard;
    ImageMergeServices services;
    std::vector<PointImage> history;
    std::vector<QString> toasts;
    std::vector<std::pair<QString, double>> failures;
    // True means that the editor took the image. Tests replace it to see the hand-off or to refuse
    // it.
    std::function<bool(const PointImage&)> continued = [](const PointImage&) { return true; };
    int closes = 0;
    // Declared last, so it would be destroyed before the lists and fakes it reports to, even
    // without TearDown.
    std::unique_ptr<ImageMergeWindowController> controller;
};

TEST_F(MergeWindowX11Test, OutputActionsNeedTwoImages)
{
    open();
    EXPECT_EQ(outputEnabled(), (std::vector<bool> { false, false, false }));
    // The button is disabled, so the handler is called directly: it must refuse on its own, with a
    // toast and without writing to the clipboard.
    controller->copyClicked();
    EXPECT_EQ(toasts, (std::vector<QString> { "imageMergeFailed" }));
    EXPECT_EQ(pasteboard.writeCount(), 0);
    controller->appendImages({ imageFile("a.png", { 40, 30 }, Qt::red) });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller->isLoading(); }));
    EXPECT_EQ(outputEnabled(), (std::vector<bool> { false, false, false }));
    controller->appendImages({ imageFile("b.png", { 20, 30 }, Qt::blue) });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller->isLoading(); }));
    EXPECT_EQ(outputEnabled(), (std::vector<bool> { true, true, true }));
}

TEST_F(MergeWindowX11Test, AddingFilesKeepsTheImagesAndCountsTheRestInOneToast)
{
    open({ imageFile("a.png", { 40, 30 }, Qt::red), textFile("notes.txt"), imageFile("b.png", { 20, 30 }, Qt::blue) });
    EXPECT_EQ(controller->mergeDocument()->items.size(), 2u);
    EXPECT_EQ(toasts, (std::vector<QString> { "imageMergeSomeImagesSkipped" }));
    toasts.clear();
    controller->appendImages({});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller->isLoading(); }));
    EXPECT_TRUE(toasts.empty());
}

TEST_F(MergeWindowX11Test, CopyPutsAPngOnTheClipboardAndTheImageInTheHistory)
{
    // The real clipboard replaces the fake, so that another program can read it; the controller
    // gets it in open() below.
    QtPasteboard clipboard;
    services.pasteboard = &clipboard;
    QTemporaryDir historyDir;
    NotificationCenter center;
    FakeExtendedAttributes attributes;
    HistoryManager store({ historyDir.path(), std::make_shared<AlwaysOnHistory>(), &attributes, nullptr, &center, {} });
    services.addToHistory = [&](const PointImage& image) { store.add(image, std::nullopt, std::nullopt); };

    open({ imageFile("a.png", { 40, 30 }, Qt::red), imageFile("b.png", { 20, 30 }, Qt::blue) });
    QTest::mouseClick(controller->copyButton(), Qt::LeftButton);
    EXPECT_EQ(toasts, (std::vector<QString> { "copiedToClipboard" }));

    // Another client sees the PNG of the merged image (40 + 12 + 20 + 2 x 24 wide).
    QByteArray png;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        png = xclip({ "-selection", "clipboard", "-t", "image/png", "-o" });
        return !png.isEmpty();
    }));
    const QImage fromClipboard = QImage::fromData(png, "PNG");
    // The height is that of the taller image plus the margins: 30 + 2 x 24 = 78. The same margin
    // puts the first red pixel at (24, 24).
    EXPECT_EQ(fromClipboard.size(), QSize(120, 78));
    EXPECT_EQ(fromClipboard.pixelColor(24, 24), QColor(Qt::red));

    // The store may still be at work on the image; its entry and file are looked at only after
    // this.
    store.waitUntilIdle();
    const auto entries = store.imageEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(QImage(entries.front().fileURL.toLocalFile()).size(), QSize(120, 78));

    // The toast for a copy can be turned off, and the setting takes effect at the next copy, with
    // the window already open.
    Defaults::setShowCopyToast(false);
    toasts.clear();
    controller->copyClicked();
    EXPECT_TRUE(toasts.empty());
}

TEST_F(MergeWindowX11Test, SaveProposesADatedNameInTheScreenshotFolderAndWritesThePng)
{
    EXPECT_EQ(ImageMergeWindowController::defaultFilename(QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5))),
        QStringLiteral("vistel-merge-240102-150405.png"));
    EXPECT_EQ(ImageMergeWindowController::defaultFilename(QDateTime(QDate(2031, 12, 30), QTime(23, 59, 1))),
        QStringLiteral("vistel-merge-311230-235901.png"));

    // The screenshot folder, made for the dialog to open in.
    const QString shots = dir.filePath("shots");
    Defaults::setScreenshotSaveDirectory(shots);
    open({ imageFile("a.png", { 40, 30 }, Qt::red), imageFile("b.png", { 20, 30 }, Qt::blue) });
    controller->saveClicked();
    QFileDialog* panel = savePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    // Canonical paths are compared, since the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(panel->directory().absolutePath()).canonicalFilePath(), QFileInfo(shots).canonicalFilePath());
    // The object name of the name field in Qt's own dialog. A native dialog has no such child, so
    // the check below would fail there.
    auto* nameField = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    EXPECT_EQ(nameField->text(), QStringLiteral("vistel-merge-240102-150405.png"));
    const QString target = dir.filePath("merged.png");
    panel->selectFile(target);
    // QFileDialog makes accept() protected while QDialog has it public; the call is virtual, so
    // the file dialog's own version runs. The file is expected right after it, with no wait.
    static_cast<QDialog*>(panel)->accept();
    ASSERT_TRUE(QFile::exists(target));
    EXPECT_EQ(QImage(target).size(), QSize(120, 78));
    EXPECT_EQ(toasts, (std::vector<QString> { "imageMergeSaved" }));
    EXPECT_TRUE(history.empty()) << "saving adds no history entry";
}

// Each place a save can be pointed at: a missing folder is made as the
// editor makes it; anything else that fails says why, as long as the
// editor's failures, and leaves what was there.
TEST_F(MergeWindowX11Test, SaveMakesAMissingFolderAndOtherwiseNamesTheCause)
{
    open({ imageFile("a.png", { 40, 30 }, Qt::red), imageFile("b.png", { 20, 30 }, Qt::blue) });
    const auto image = ImageMergeRenderer::render(*controller->mergeDocument());
    ASSERT_TRUE(image);
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly) && blocker.write("the user's") == 10);
    blocker.close();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("out/merged.png/inside")));
    const struct {
        const char* path;
        const char* cause;
    } cases[] = {
        { "missing/deeper/merged.png", nullptr },
        { "blocker/merged.png", "Not a directory" },
        { "out/merged.png", "Is a directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        toasts.clear();
        failures.clear();
        controller->writeImage(*image, dir.filePath(c.path));
        if (!c.cause) {
            EXPECT_EQ(QImage(dir.filePath(c.path)).size(), QSize(120, 78));
            EXPECT_EQ(toasts, (std::vector<QString> { "imageMergeSaved" }));
            EXPECT_TRUE(failures.empty());
            continue;
        }
        EXPECT_TRUE(toasts.empty());
        ASSERT_EQ(failures.size(), 1u);
        // The message is the translated text with the system's cause put in; the second value is
        // how long it is shown, in seconds.
        EXPECT_EQ(failures.front().first,
            Localizer::string(QStringLiteral("imageMergeSaveFailed")).arg(QString::fromLatin1(c.cause)));
        EXPECT_EQ(failures.front().second, 3.5);
    }
    QFile kept(dir.filePath("blocker"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's"));
    // Hidden files are listed too, as a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "merged.png" })
        << "no partial file is left behind";
    EXPECT_TRUE(QFileInfo(dir.filePath("out/merged.png")).isDir());
}

TEST_F(MergeWindowX11Test, SaveWritesPngDataOnlyUnderAPngNameAndAsksBeforeReplacingIt)
{
    open({ imageFile("a.png", { 40, 30 }, Qt::red), imageFile("b.png", { 20, 30 }, Qt::blue) });
    controller->saveClicked();
    QFileDialog* panel = savePanel();
    ASSERT_NE(panel, nullptr);
    panel->selectFile(dir.filePath("merged.jpg"));
    static_cast<QDialog*>(panel)->accept();
    EXPECT_FALSE(QFile::exists(dir.filePath("merged.jpg")));
    ASSERT_TRUE(QFile::exists(dir.filePath("merged.jpg.png")));
    QFile written(dir.filePath("merged.jpg.png"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(8).startsWith("\x89PNG"));

    // The changed name is taken: the panel asks about that name, over itself.
    QFile taken(dir.filePath("taken.jpg.png"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep me");
    taken.close();
    toasts.clear();
    controller->saveClicked();
    panel = savePanel();
    ASSERT_NE(panel, nullptr);
    // Picks the taken name and accepts, then waits for the question. Both answers use the same
    // panel, since No leaves it open. A missing question gives null, which callers check.
    const auto asked = [&] {
        panel->selectFile(dir.filePath("taken.jpg"));
        static_cast<QDialog*>(panel)->accept();
        QMessageBox* question = static_cast<SaveFileDialog*>(panel)->replaceQuestion();
        EXPECT_TRUE(question && TestSupport::waitUntil([&] { return question->isVisible(); }));
        return question;
    };
    QMessageBox* question = asked();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->text().contains(QStringLiteral("taken.jpg.png")));
    EXPECT_TRUE(question->isWindow());
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    question->button(QMessageBox::No)->click();
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("keep me"));
    taken.close();
    EXPECT_TRUE(panel->isVisible()) << "No closes the panel";
    EXPECT_TRUE(toasts.empty());

    question = asked();
    ASSERT_NE(question, nullptr);
    question->button(QMessageBox::Yes)->click();
    // The text in the file has given way to the merged image, and the name as picked, without
    // .png, was not used.
    EXPECT_EQ(QImage(dir.filePath("taken.jpg.png")).size(), QSize(120, 78));
    EXPECT_FALSE(QFile::exists(dir.filePath("taken.jpg")));
    EXPECT_EQ(toasts, (std::vector<QString> { "imageMergeSaved" }));
}

TEST_F(MergeWindowX11Test, ContinueEditingHidesTheWindowBeforeTheEditorGetsTheImageAndKeepsItWhenItCannot)
{
    // Empty until the editor is called, so a hand-off that does not happen cannot pass for one
    // with a hidden window. The -1 below does the same for the count of closes.
    std::optional<bool> visibleAtHandOff;
    int closesAtHandOff = -1;
    std::optional<QSize> handedSize;
    bool editorOpens = false;
    continued = [&](const PointImage& image) {
        visibleAtHandOff = controller->window()->isVisible();
        closesAtHandOff = closes;
        handedSize = image.pixelSize();
        return editorOpens;
    };
    open({ imageFile("a.png", { 40, 30 }, Qt::red), imageFile("b.png", { 20, 30 }, Qt::blue) });

    // The editor could not take it: the window comes back with its images.
    QTest::mouseClick(controller->continueButton(), Qt::LeftButton);
    EXPECT_EQ(visibleAtHandOff, false);
    EXPECT_EQ(handedSize, QSize(120, 78));
    // Hidden at the hand-off and visible again afterwards; no close is reported, so the merge
    // lives on.
    EXPECT_TRUE(controller->isWindowVisible());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(controller->mergeDocument()->items.size(), 2u);

    editorOpens = true;
    visibleAtHandOff.reset();
    QTest::mouseClick(controller->continueButton(), Qt::LeftButton);
    EXPECT_EQ(visibleAtHandOff, false);
    // The close is reported after the hand-off, not before: the count is 0 during it and 1 at the
    // end.
    EXPECT_EQ(closesAtHandOff, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(controller->isWindowVisible());
}

TEST_F(MergeWindowX11Test, ControlsWriteTheDocumentAndTheSettings)
{
    open({ imageFile("a.png", { 40, 30 }, Qt::red), imageFile("b.png", { 20, 30 }, Qt::blue) });
    auto& document = *controller->mergeDocument();
    document.items[0].offset = QPointF(5, 5);
    const auto chips = controller->templateButtons();
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_TRUE(chips[0]->isOn());
    QTest::mouseClick(chips[0], Qt::LeftButton);
    EXPECT_EQ(document.items[0].offset, QPointF(5, 5)) << "the current template keeps the adjustments";
    QTest::mouseClick(chips[2], Qt::LeftButton);
    EXPECT_EQ(document.layoutTemplate, ImageMergeTemplate::grid);
    // A different template clears the offsets, unlike the click on the current one above.
    EXPECT_EQ(document.items[0].offset, QPointF());
    // The saved number is the position of the chip, here 2 for the grid.
    EXPECT_EQ(Defaults::imageMergeTemplate(), 2);
    EXPECT_TRUE(chips[2]->isOn());
    EXPECT_FALSE(chips[0]->isOn());

    // The handler is called directly, and 12.5 is rounded to 13 in the document, the settings and
    // the label alike.
    controller->spacingSlider()->setDoubleValue(12.5);
    controller->layoutSliderChanged();
    EXPECT_EQ(document.spacing, 13);
    EXPECT_EQ(Defaults::imageMergeSpacing(), 13);
    EXPECT_EQ(controller->spacingValueLabel()->text(), QStringLiteral("13"));
    // The user's drag reaches the document too.
    controller->marginSlider()->setFocus();
    // One key press moves the margin by 1, from 24 to 25.
    QTest::keyClick(controller->marginSlider(), Qt::Key_Right);
    EXPECT_EQ(document.margin, 25);

    Defaults::setImageMergeBackgroundColorHex("#336699");
    controller->colorWell()->setColor(QColor(0x33, 0x66, 0x99));
    // Button 1 is the solid background, button 0 the transparent one.
    QTest::mouseClick(controller->backgroundMode()->button(1), Qt::LeftButton);
    EXPECT_EQ(document.background.solidColor, QColor(0x33, 0x66, 0x99));
    EXPECT_TRUE(Defaults::imageMergeBackgroundIsSolid());
    EXPECT_TRUE(controller->colorWell()->isEnabled());
    QTest::mouseClick(controller->backgroundMode()->button(0), Qt::LeftButton);
    EXPECT_FALSE(document.background.isSolid());
    EXPECT_FALSE(Defaults::imageMergeBackgroundIsSolid());
    EXPECT_FALSE(controller->colorWell()->isEnabled());
    EXPECT_EQ(Defaults::imageMergeBackgroundColorHex(), QStringLiteral("#336699")) << "the colour is kept";
    controller->colorWell()->setColor(Qt::green);
    controller->backgroundColorChanged();
    EXPECT_EQ(Defaults::imageMergeBackgroundColorHex(), QStringLiteral("#336699"))
        << "nothing stored while transparent";
    QTest::mouseClick(controller->backgroundMode()->button(1), Qt::LeftButton);
    // Back in solid mode the same call stores the colour, in upper-case hex.
    controller->colorWell()->setColor(QColor(0xff, 0x80, 0x00));
    controller->backgroundColorChanged();
    EXPECT_EQ(Defaults::imageMergeBackgroundColorHex(), QStringLiteral("#FF8000"));

    // The next window starts where this one left off.
    const ImageMergeDocument next;
    // A new document reads the saved settings when it is made, with no window involved.
    EXPECT_EQ(next.layoutTemplate, ImageMergeTemplate::grid);
    EXPECT_EQ(next.margin, 25);
    EXPECT_EQ(next.background.solidColor, QColor(0xff, 0x80, 0x00));
}

TEST_F(MergeWindowX11Test, AddFromClipboardTakesFilesBeforeImageData)
{
    open();
    const QByteArray pngBytes = ClipboardTestImages::encoded(ClipboardTestImages::filled(9, 9, Qt::red), "PNG");
    // File URLs of which none is a readable image: the image data is not tried.
    const QString broken = dir.filePath("broken.png");
    // Opening for writing creates the file, which stays empty and so cannot be read as an image.
    QFile(broken).open(QIODevice::WriteOnly);
    pasteboard.replaceContent(
        { { "text/uri-list", QUrl::fromLocalFile(broken).toEncoded() + "\r\n" }, { "image/png", pngBytes } });
    controller->addClipboardClicked();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller->isLoading(); }));
    EXPECT_EQ(toasts, (std::vector<QString> { "imageMergeNoClipboardImage" }));
    EXPECT_TRUE(controller->mergeDocument()->items.empty());

    pasteboard.replaceContent({ { "image/png", pngBytes } });
    controller->addClipboardClicked();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller->isLoading(); }));
    ASSERT_EQ(controller->mergeDocument()->items.size(), 1u);
    EXPECT_EQ(controller->mergeDocument()->items[0].originalSize, QSizeF(9, 9));
}

TEST_F(MergeWindowX11Test, ClipboardImageDataDecodesOffTheMainThreadAndOversizedDataIsRefused)
{
    open();
    // The claimed size is 20000 x 20000 = 400 million pixels, and the refusal has its own toast
    // rather than the one for no image.
    pasteboard.replaceContent({ { "image/png", ClipboardTestImages::pngHeaderClaiming(20000, 20000) } });
    controller->addClipboardClicked();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller->isLoading(); }));
    EXPECT_EQ(toasts, (std::vector<QString> { "imageMergeTooManyImages" }));
    EXPECT_TRUE(controller->mergeDocument()->items.empty());

    // Slow enough to decode that doing it on the main thread keeps it busy
    // for seconds: it spends a small part of what the decode costs. Measured
    // until the item is added: drawing an image this large is another matter.
    constexpr int side = 12000;
    const QByteArray png = ClipboardTestImages::interlacedBlackPng(side, side);
    // The same decode on this thread gives the measure. Comparing CPU time with CPU time, and not
    // with a fixed limit, keeps the test meaningful on slow and busy machines.
    const double decodeCpuMs = TestSupport::threadCpuMsOf([&] { EXPECT_TRUE(UntrustedImageInput::decodeImage(png)); });
    pasteboard.replaceContent({ { "image/png", png } });
    // Taken after the clipboard is filled, so only the work of adding the image counts.
    const double cpuBefore = TestSupport::threadCpuMs();
    controller->addClipboardClicked();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller->isLoading(); }, 60000));
    EXPECT_LT(TestSupport::threadCpuMs() - cpuBefore, decodeCpuMs / 2);
    ASSERT_EQ(controller->mergeDocument()->items.size(), 1u);
    EXPECT_EQ(controller->mergeDocument()->items[0].originalSize, QSizeF(side, side));
}

// Drawing a large image with alpha at another size filters every pixel of it:
// seconds that must pass off the main thread, wherever the image came from.
TEST_F(MergeWindowX11Test, ALargeTransparentImageIsDrawnWithoutStallingTheWindow)
{
    constexpr int side = 12000;
    const QByteArray png = ClipboardTestImages::transparentPng(side, side);
    const QString path = dir.filePath("large.png");
    {
        // The inner block closes the file, so all bytes are written out before it is loaded.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    struct Source {
        QString what;
        std::function<void()> add;
    };
    const Source sources[] = {
        { "file", [&] { controller->appendImages({ QUrl::fromLocalFile(path) }); } },
        { "clipboard",
            [&] {
                pasteboard.replaceContent({ { "image/png", png } });
                controller->addClipboardClicked();
            } },
    };
    // What filtering an image this large down to the canvas costs a thread.
    const double scaleCpuMs = [] {
        // 12000 x 12000 is 144 million pixels, which the smooth scaling has to work through. This
        // one scaling on the current thread is the yardstick, so the limit grows with the slowness
        // of the machine.
        QImage full(side, side, QImage::Format_ARGB32);
        full.fill(Qt::transparent);
        return TestSupport::threadCpuMsOf([&] {
            const QImage scaled = full.scaled(QSize(1000, 1000), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            EXPECT_EQ(scaled.width(), 1000);
        });
    }();
    for (const Source& source : sources) {
        // The small image comes first, so the window is already showing when the large one
        // arrives, and the large one has index 1.
        open({ imageFile("small.png", { 40, 30 }, Qt::red) });
        // Large enough that the big image gets more pixels on the canvas than its preview has,
        // which the last check needs.
        controller->window()->setGeometry(0, 40, 1600, 1000);
        ImageMergeCanvasView* canvas = controller->canvasView();
        const auto added = [&] { return controller->mergeDocument()->items.size() == 2; };
        // Only paints made with both images in the document count; earlier ones show the small
        // image alone and prove nothing.
        const Paints canvasPaints(canvas, added);
        const Paints listPaints(controller->thumbnailListView(), added);
        // The decode and the filtering of the full image run elsewhere: the
        // main thread spends a small part of what one filtering costs.
        const double cpuBefore = TestSupport::threadCpuMs();
        source.add();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller->isLoading(); }, 60000))
            << source.what.toStdString();
        ASSERT_TRUE(added()) << source.what.toStdString();
        // Both views must have been painted with the large image in the document and the
        // background scaling must be over, or the time measured would miss some of the work.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return canvasPaints.count > 0 && listPaints.count > 0 && !canvas->isScalingPreviews(); }, 60000))
            << source.what.toStdString();
        const double mainCpuMs = TestSupport::threadCpuMs() - cpuBefore;
        // Half of one scaling leaves room for taking over the results and drawing them, but not
        // for a full filtering on this thread.
        EXPECT_LT(mainCpuMs, scaleCpuMs / 2) << source.what.toStdString();
        shoot("merge-window-large-image-from-" + source.what);

        // Shown with more pixels than the small copy has: the full image was scaled.
        const auto geometry = canvas->previewGeometry();
        ASSERT_TRUE(geometry);
        EXPECT_GT(geometry->toView(geometry->layout.itemLayouts[1].imageRect).width(), ImageMergeDocument::previewSide)
            << source.what.toStdString();
        // Closes this window before the next round opens its own, as open() builds the new
        // controller before it drops the old.
        controller.reset();
    }
}

TEST_F(MergeWindowX11Test, CtrlWClosesTheWindowButCtrlShiftWDoesNot)
{
    open({ imageFile("a.png", { 40, 30 }, Qt::red) });
    // xdotool types into whichever window has the focus, so this one must be active first.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QApplication::activeWindow() == controller->window(); }));
    // The key's release comes after its press was handled, as a shortcut or not.
    const KeyReleases releasesOfW(Qt::Key_W);
    xdotool({ "key", "ctrl+shift+w" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return releasesOfW.count > 0; }));
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(closes, 0);
    xdotool({ "key", "ctrl+w" });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !controller->window()->isVisible(); }));
    EXPECT_EQ(closes, 1);
}

TEST_F(MergeWindowX11Test, RealPointerDragsMoveAnImageAndReorderTheList)
{
    open({ imageFile("a.png", { 400, 300 }, Qt::red), imageFile("b.png", { 400, 300 }, Qt::green),
        imageFile("c.png", { 400, 300 }, Qt::blue) });
    const auto pointerTo = [](QPoint global) {
        xdotool({ "mousemove", QString::number(global.x()), QString::number(global.y()) });
    };
    ImageMergeCanvasView* canvas = controller->canvasView();
    const auto geometry = canvas->previewGeometry();
    ASSERT_TRUE(geometry);
    // The layout is in canvas units; toView turns it into a position in the widget, and
    // mapToGlobal into the screen position xdotool needs.
    const QPoint start
        = canvas->mapToGlobal(geometry->toView(geometry->layout.itemLayouts[0].imageRect.center()).toPoint());
    pointerTo(start);
    xdotool({ "mousedown", "1" });
    // Several small steps, 60 pixels in all, let the window see a drag as a series of moves.
    for (int step = 1; step <= 4; ++step) {
        pointerTo(start + QPoint(0, 15 * step));
    }
    xdotool({ "mouseup", "1" });
    auto& document = *controller->mergeDocument();
    // The offset is in canvas units, so how far 60 pixels go depends on the scale of the preview,
    // and snapping may shift it; the check asks only for more than 20.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return document.items[0].offset.y() > 20; }))
        << document.items[0].offset.y();
    EXPECT_EQ(document.items[0].offset.x(), 0);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return canvas->activeGuides().empty(); }));

    // The first row dragged below the last one.
    ImageMergeThumbnailListView* list = controller->thumbnailListView();
    const QPoint rowStart = list->mapToGlobal(QPoint(100, 32));
    pointerTo(rowStart);
    xdotool({ "mousedown", "1" });
    // Six steps of 22 go from 32 down to 164, inside the third row, which spans 116 to 174.
    for (int step = 1; step <= 6; ++step) {
        pointerTo(rowStart + QPoint(0, 22 * step));
    }
    xdotool({ "mouseup", "1" });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return document.items.back().displayName == QStringLiteral("a.png"); }));
    EXPECT_EQ(document.items.front().displayName, QStringLiteral("b.png"));
}

TEST_F(MergeWindowX11Test, ScreenshotsInLightAndDark)
{
    Defaults::setImageMergeBackgroundIsSolid(false);
    open({ imageFile("sunrise.png", { 640, 400 }, QColor(240, 170, 90)),
        imageFile("harbour-with-a-very-long-file-name.png", { 300, 400 }, QColor(70, 120, 200)),
        imageFile("leaf.png", { 400, 300 }, QColor(90, 170, 110)) });
    // Written straight into the document, past the controls, so the window has to be refreshed by
    // hand.
    controller->mergeDocument()->cornerRadius = 16;
    controller->refreshAll();
    // Drag the second image a little, so the guides show.
    ImageMergeCanvasView* canvas = controller->canvasView();
    const auto geometry = canvas->previewGeometry();
    ASSERT_TRUE(geometry);
    const QPointF centre = geometry->toView(geometry->layout.itemLayouts[1].imageRect.center());
    QMouseEvent press(
        QEvent::MouseButtonPress, centre, canvas->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(canvas, &press);
    // No release follows, so the drag is still going on and its guides are in the picture.
    QMouseEvent move(QEvent::MouseMove, centre + QPointF(2, 30), canvas->mapToGlobal(centre + QPointF(2, 30)),
        Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(canvas, &move);
    const QImage light = shoot("merge-window-light");
    EXPECT_FALSE(canvas->activeGuides().empty());

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(44, 44, 46));
    dark.setColor(QPalette::Button, QColor(58, 58, 60));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    controller->window()->setPalette(dark);
    const QImage darkShot = shoot("merge-window-dark");
    EXPECT_NE(light.pixelColor(5, 5), darkShot.pixelColor(5, 5));

    // Tall enough for every section of the sidebar.
    controller->window()->setPalette(QPalette());
    controller->window()->setGeometry(0, 40, 1040, 1000);
    controller->backgroundMode()->button(1)->click();
    shoot("merge-window-all-controls");

    // The empty state.
    controller.reset();
    open();
    shoot("merge-window-empty");
}

// Uses the base fixture's services, files and lists, but here the launcher makes the controller.
// The inherited controller stays empty, so helpers that read it, such as savePanel() and shoot(),
// are not for these tests.
class MergeLauncherX11Test : public MergeWindowX11Test {
protected:
    void SetUp() override
    {
        // The base class fills in the services first, because the launcher takes them when it is
        // made.
        MergeWindowX11Test::SetUp();
        launcher = std::make_unique<ImageMergeLauncher>(services);
    }
    void TearDown() override
    {
        // The launcher goes first, with its deferred deletions, while the services it was given
        // still exist.
        launcher.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MergeWindowX11Test::TearDown();
    }

    // Needs an open window: without one the launcher has no controller to ask.
    std::vector<QString> shownNames() const
    {
        std::vector<QString> result;
        for (const auto& item : launcher->windowController()->mergeDocument()->items) {
            result.push_back(item.displayName);
        }
        return result;
    }

    std::unique_ptr<ImageMergeLauncher> launcher;
};

TEST_F(MergeLauncherX11Test, TheHotKeyTakesTheFirstSourceThatYieldsSomething)
{
    const QByteArray pngBytes = ClipboardTestImages::encoded(ClipboardTestImages::filled(9, 9, Qt::red), "PNG");
    const QList<QUrl> files = { imageFile("a.png", { 4, 4 }, Qt::red), imageFile("b.png", { 4, 4 }, Qt::green),
        imageFile("c.png", { 4, 4 }, Qt::blue) };
    QByteArray uriList;
    for (const QUrl& url : files) {
        // Each address ends in CR LF, the line ending of the text/uri-list format.
        uriList += url.toEncoded() + "\r\n";
    }
    // One state of the clipboard with the names and toasts it must lead to; the first field names
    // the case in a failure.
    struct Case {
        const char* what;
        PasteboardContent content;
        std::vector<QString> names;
        std::vector<QString> toasts;
    };
    const QUrl broken = textFile("broken.png");
    const ByteNamedFiles::RemovedAtEnd cleanup(dir.path());
    // A name that is no UTF-8, escaped in the list; a lossy decode would read
    // the file named with U+FFFD instead.
    ASSERT_TRUE(ByteNamedFiles::write(dir.filePath(FileNameBytes::decode("d\xff.png")), pngBytes));
    imageFile(QString::fromUtf8("d\uFFFD.png"), { 4, 4 }, Qt::red);
    const QByteArray oddList = "file://" + QFile::encodeName(dir.path()) + "/d%FF.png\r\n";
    const Case cases[] = {
        { "files and image data", { { "text/uri-list", uriList }, { "image/png", pngBytes } },
            { "a.png", "b.png", "c.png" }, {} },
        { "a name that is no UTF-8", { { "text/uri-list", oddList } }, { FileNameBytes::decode("d\xff.png") }, {} },
        { "only image data", { { "image/png", pngBytes } }, { Localizer::string("imageMergeClipboardSourceName") },
            {} },
        { "nothing usable", { { "text/plain", "hello" } }, {}, {} },
        { "image data larger than allowed", { { "image/png", ClipboardTestImages::pngHeaderClaiming(20000, 20000) } },
            {}, { "imageMergeTooManyImages" } },
        { "files that all fail", { { "text/uri-list", broken.toEncoded() + "\r\n" }, { "image/png", pngBytes } }, {},
            { "imageMergeSomeImagesSkipped" } },
    };
    for (const Case& c : cases) {
        toasts.clear();
        pasteboard.replaceContent(c.content);
        launcher->openFromShortcutSources();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !launcher->isLoading(); }));
        // Each case ends with a window, including the three that yield no image: an unusable
        // clipboard opens an empty one, with a toast only if something was tried and failed.
        ASSERT_NE(launcher->windowController(), nullptr) << c.what;
        EXPECT_EQ(shownNames(), c.names) << c.what;
        EXPECT_EQ(toasts, c.toasts) << c.what;
        // Closing drops the controller once events have run, so the next case starts with a new
        // window instead of adding to this one.
        launcher->windowController()->window()->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(launcher->windowController(), nullptr) << c.what;
    }
}

TEST_F(MergeLauncherX11Test, AVisibleWindowIsReusedAndAClosedOneStartsAfresh)
{
    launcher->open({ imageFile("a.png", { 4, 4 }, Qt::red), textFile("x.txt") });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !launcher->isLoading(); }));
    EXPECT_EQ(toasts, (std::vector<QString> { "imageMergeSomeImagesSkipped" }));
    ImageMergeWindowController* first = launcher->windowController();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first->window(), 30000));
    EXPECT_TRUE(launcher->isWindowVisible());

    launcher->openEmpty();
    launcher->openFromShortcutSources();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !launcher->isLoading(); }));
    EXPECT_EQ(launcher->windowController(), first);
    EXPECT_EQ(shownNames(), (std::vector<QString> { "a.png" }));

    launcher->open({ imageFile("b.png", { 4, 4 }, Qt::red) });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !launcher->isLoading(); }));
    EXPECT_EQ(launcher->windowController(), first);
    EXPECT_EQ(shownNames(), (std::vector<QString> { "a.png", "b.png" }));

    // The saved template 3 is the long stitch; the new document made after the close picks it up.
    Defaults::setImageMergeTemplate(3);
    first->window()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(launcher->isWindowVisible());
    launcher->openEmpty();
    ASSERT_NE(launcher->windowController(), nullptr);
    EXPECT_TRUE(shownNames().empty());
    EXPECT_EQ(launcher->windowController()->mergeDocument()->layoutTemplate, ImageMergeTemplate::longStitch);

    std::optional<QSize> edited;
    bool editorOpens = false;
    // Set after the window was made, so the launcher has to look it up at the click.
    launcher->onContinueEditing = [&](const PointImage& image) {
        edited = image.pixelSize();
        return editorOpens;
    };
    launcher->windowController()->appendImages(
        { imageFile("c.png", { 10, 10 }, Qt::red), imageFile("d.png", { 10, 20 }, Qt::red) });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !launcher->isLoading(); }));
    ImageMergeWindowController* kept = launcher->windowController();
    launcher->windowController()->continueEditingClicked();
    // A drop may wait for the event loop, so without this the check could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(launcher->windowController(), kept) << "a refused hand-off keeps the merge";
    EXPECT_TRUE(launcher->isWindowVisible());
    editorOpens = true;
    launcher->windowController()->continueEditingClicked();
    // Long stitch stacks the images: the width is 10 + 2 x 24 = 58 and the height 10 + 12 + 20 + 2
    // x 24 = 90.
    EXPECT_EQ(edited, QSize(58, 90));
    QCoreApplication::processEvents();
    EXPECT_EQ(launcher->windowController(), nullptr);
}

} // namespace
