/*
 * Reads the command line, claims the single instance, builds the platform services and shared
 * managers, connects the program's areas and runs the Qt event loop. The areas are joined by
 * pointers and lambdas in service structs, which are filled step by step and then handed to
 * AppDelegate. Callbacks that need the delegate go through a guarded pointer that stays empty
 * until AppDelegate is made. Nearly everything here is a local of runApplication, so the order of
 * declaration is also the order of lifetime: what others point to comes first and is destroyed
 * last. On quitting, exports, history writes and background tasks are waited for in that order.
 */
#include "App/Application.h"
#include "App/PlatformFactory.h"

#include "App/AppDelegate.h"
#include "App/CommandLine.h"
#include "App/FullScreenCapture.h"
#include "App/OverlayCaptureSessionFactory.h"
#include "App/SettingsDamageAlert.h"
#include "App/SharedHistoryStore.h"
#include "Capture/Overlay/CaptureEnvironment.h"
#include "Capture/Overlay/ColorPickerRunner.h"
#include "Capture/Overlay/DefaultOverlaySessionServices.h"
#include "Capture/Overlay/FrozenScreenColorSampler.h"
#include "Capture/Overlay/ImageEditLauncher.h"
#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Overlay/SourceAppFocusRestorer.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Clipboard/ClipboardTextHistoryMonitor.h"
#include "Clipboard/FinderSelection.h"
#include "Editor/Toolbar/HotkeyManagerShortcutNames.h"
#include "Editor/Window/EditWindowController.h"
#include "Editor/Window/ImageUploading.h"
#include "Handoffs/PinLaunching.h"
#include "History/Panel/HistoryPanelController.h"
#include "History/Panel/HotkeyManagerHistoryPreviewKey.h"
#include "History/Panel/QtHistoryPanelPointer.h"
#include "History/Preview/HistoryPreviewServices.h"
#include "History/Preview/HistoryPreviewWindowPresenter.h"
#include "History/Store/HistoryManager.h"
#include "ImageMerge/ImageMergeLauncher.h"
#include "Pins/LivePinLaunching.h"
#include "Pins/PinImageDragPayload.h"
#include "Pins/PinLauncher.h"
#include "Pins/PinWindowManager.h"
#include "Platform/ActiveWindowChanges.h"
#include "Platform/BackgroundTask.h"
#include "Platform/BarcodeDetector.h"
#include "Platform/DesktopPicture.h"
#include "Platform/DisplayConnection.h"
#include "Platform/FileNameBytes.h"
#include "Platform/GlobalHotKeys.h"
#include "Platform/Linux/FreedesktopWorkspace.h"
#include "Platform/LoginItem.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Permissions.h"
#include "Platform/SessionBus.h"
#include "Recording/Session/DefaultRecordingSession.h"
#include "Recording/Session/RecordingSaver.h"
#include "Recording/Session/RecordingSession.h"
#include "ScrollCapture/Window/ScrollCaptureServices.h"
#include "Settings/AppSettingsServices.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SettingsWindowController.h"
#include "Translation/OCRService.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "Translation/Panel/OCRTranslatePanelPresenter.h"
#include "Trigger/HotkeyManager.h"
#include "UI/ToastWindow.h"
#include "Update/ProgramUpdateConfiguration.h"
#include "Update/UpdateChecker.h"
#include "Update/UpdatePresenter.h"
#include "Upload/ProviderConfigStore.h"
#include "Upload/Window/FinderUploadLauncher.h"
#include "Upload/Window/UploadManager.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <set>
#include <utility>

namespace {

// The editor's upload action over the program's upload manager.
class UploadManagerUploading final : public ImageUploading {
public:
    bool hasDefaultProvider() const override { return ProviderConfigStore::defaultUploadProviderKind().has_value(); }
    void upload(const PointImage& image, QScreen* screen) override { UploadManager::shared().upload(image, screen); }
};

constexpr int kUsageExitCode = 64;
// Quitting waits this long at most for history writes still on their queue;
// later ones are dropped.
constexpr auto kHistoryFlushLimit = std::chrono::seconds(3);
// Background tasks read settings that go away with the process; one stuck in
// a server call must still not hold up quitting for long.
constexpr int kBackgroundWorkLimitMs = 2000;
// Quitting waits this long at most for GIF exports to finish as saves; the
// recordings of those it cancels are recovered at the next start.
constexpr auto kExportFinishLimit = std::chrono::seconds(3);

// Reads each argument as URL text, not as a path: a bare /tmp/a.png would give a URL without the
// file scheme.
QList<QUrl> urlsOf(const QStringList& arguments)
{
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        urls << QUrl(argument);
    }
    return urls;
}

// Needs only stdio, because it is used before QApplication exists. The flush puts the text out at
// once even when the stream is a pipe or a file.
void printTo(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

// Returns the exit code of the process: 0 for help, version and files handed to a running
// instance, 1 when there is no usable display or the handing over fails, kUsageExitCode for an
// unknown option, and otherwise the result of the event loop.
int runApplication(int argc, char** argv, PlatformChoice::Implementations implementations)
{
    // Starts at 1 to skip the program's own name. File names on Linux are bytes with no fixed
    // encoding, so the arguments are decoded by the file name helper and not as ordinary text.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << FileNameBytes::decode(argv[i]);
    }
    const CommandLine line = CommandLine::parse(arguments, FileNameBytes::currentFolder());
    // Help, version and usage errors are answered here, before the display is touched, so they
    // also work in a plain terminal session.
    switch (line.request) {
    case CommandLine::Request::help:
        printTo(stdout, CommandLine::usage());
        return 0;
    case CommandLine::Request::version:
        printTo(stdout, CommandLine::version() + QLatin1Char('\n'));
        return 0;
    case CommandLine::Request::usageError:
        printTo(stderr, QStringLiteral("vistel: unknown option %1\n").arg(line.badArgument) + CommandLine::usage());
        return kUsageExitCode;
    case CommandLine::Request::run:
        break;
    }
    // Before Qt starts: without a display it would abort with its own message,
    // or run unseen on the offscreen platform and hold the instance's name.
    // Only whole-program tests with the fake platform run without one.
    if (implementations == PlatformChoice::Implementations::system) {
        if (const QString problem = DisplayConnection::useForWindows(); !problem.isEmpty()) {
            printTo(stderr, QStringLiteral("vistel: %1\n").arg(problem));
            return 1;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vistel"));
    QApplication::setApplicationVersion(QStringLiteral(VISTEL_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("local.morvek.vistel"));
    // The program lives in the tray and its windows come and go; closing the last one must not end
    // it.
    QApplication::setQuitOnLastWindowClosed(false);

    // One instance per user: a second launch hands its files to the first.
    QPointer<AppDelegate> delegate;
    const std::unique_ptr<SessionBus> bus = SessionBusFactory::make();
    // The callbacks capture the guarded pointer by reference, because it is still empty at this
    // point and is set much further down. Until then a forwarded request finds no delegate and
    // does nothing.
    const SessionBus::Claim claim = bus->claim({
        [&delegate](const QStringList& forwarded) {
            if (!delegate) {
                return;
            }
            // A second launch without files only asks the running program to show itself; one with
            // files has them opened.
            if (forwarded.isEmpty()) {
                delegate->applicationShouldHandleReopen();
            } else {
                delegate->requestOpenImageURLs(urlsOf(forwarded));
            }
        },
        [&delegate](const QString& file) {
            if (delegate) {
                delegate->handleShareHandoff(file);
            }
        },
    });
    // This process is the second launch. It leaves before the history store, the hot keys and the
    // capture backend are set up, so it never competes with the running instance for them.
    if (claim == SessionBus::Claim::anotherInstanceRuns) {
        return bus->forwardOpen(line.openArguments) ? 0 : 1;
    }

    const PlatformServices services = PlatformFactory::make(implementations);
    // Before the history store starts: it reads its settings first thing.
    SettingsDamageAlert::watch(*services.settings, &app);
    // One capture backend, one X connection, for every area that captures.
    ScreenSnapshotProvider::makeShared(services.captureBackend);
    OverlayPanelPool::makeShared(services.captureBackend);
    // After the services, so that it goes before them.
    const std::unique_ptr<HistoryManager> historyStore = SharedHistoryStore::make(services);
    // Must come before the code below that takes HotkeyManager::shared() by pointer or reference.
    HotkeyManager::makeShared(GlobalHotKeysFactory::make());
    const std::unique_ptr<Permissions> permissions = PermissionsFactory::make();
    const std::unique_ptr<ActiveWindowChanges> activeWindowChanges = ActiveWindowChangesFactory::make();

    UpdateChecker::makeShared(ProgramUpdateConfiguration::make(QStringLiteral(VISTEL_VERSION)));
    // Only the one instance: another could be downloading into the same folder.
    UpdateChecker::shared().removeInterruptedUpdateFiles();
    // The handler is given no state and lets the presenter bring the progress display in line with
    // the current one. The observer is held in a local for the rest of the run.
    const auto updateProgress = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::updateStateDidChange, [] { UpdatePresenter::syncUpdateProgressHUD(); });

    // Made on first use: its panes read the keychain, and a slow secret
    // service must not hold up the start.
    const auto configuredSettings = [&services, &delegate]() -> SettingsWindowController& {
        // Creation and wiring happen in the same branch, so whoever asks first gets a controller
        // with both callbacks set, and later callers get that same one without wiring it again.
        // The lambda is copied into several hooks; the copies share the references to services and
        // delegate, which outlive them.
        if (!SettingsWindowController::hasShared()) {
            SettingsWindowController::makeShared(AppSettingsServices::make(services.loginItem.get()));
            SettingsWindowController& settings = SettingsWindowController::shared();
            settings.onLaunch = [&delegate] {
                if (delegate) {
                    delegate->launchFromStartupDialog();
                }
            };
            settings.onMenuBarToggle = [&delegate](bool visible) {
                // The settings can be open before the delegate exists or while it has no tray
                // item, so both are tested.
                if (delegate && delegate->statusBarController()) {
                    delegate->statusBarController()->setMenuBarVisible(visible);
                }
            };
        }
        return SettingsWindowController::shared();
    };

    // Collects the hooks for AppDelegate and is moved into it further down. Code that needs one of
    // these hooks for itself, such as the colour picker or the recording, must copy it before that
    // move. The pointers stored here do not own anything; their owners are locals that outlive the
    // delegate.
    AppDelegateServices appServices;
    appServices.hotkeys = &HotkeyManager::shared();
    appServices.inputMonitor = services.inputMonitor.get();
    appServices.ownPresses = services.ownPresses.get();
    appServices.activeWindowChanges = activeWindowChanges.get();
    appServices.pasteboard = services.pasteboard.get();
    // Text, colours and file references each go to their own kind of history entry. The size limit
    // comes from the history manager itself, so the monitor and the store work with the same
    // number.
    ClipboardTextHistoryMonitor clipboardMonitor(*services.pasteboard,
        ClipboardHistorySink {
            [](const QString& text) { HistoryManager::shared().addText(text); },
            [](const QString& hex) { HistoryManager::shared().addColor(hex); },
            [](const QList<QUrl>& urls) { HistoryManager::shared().addFileReferences(urls); },
            HistoryManager::maximumTextEntryBytes,
        },
        ClipboardHistorySettings::fromDefaults(), NotificationCenter::defaultCenter());
    appServices.clipboardTextHistoryMonitor = &clipboardMonitor;
    // Asks afresh on each call, so a permission granted while the startup dialog is open counts
    // the next time. All three must hold: the login item enabled, accessibility granted and screen
    // capture granted.
    appServices.launchGatePasses = [&services, &permissions] {
        return services.loginItem->status() == LoginItem::Status::enabled && permissions->accessibilityGranted()
            && permissions->screenCaptureGranted();
    };
    appServices.showStartupDialog = [configuredSettings] { configuredSettings().showAsStartupDialog(); };
    // Goes around configuredSettings, since dismissing a dialog that was never made must not
    // create the settings window.
    appServices.dismissStartupDialogForExternalOpen = [] {
        if (SettingsWindowController::hasShared()) {
            SettingsWindowController::shared().dismissStartupDialogForExternalOpen();
        }
    };
    appServices.addToHistory = [](const PointImage& image, const std::optional<QByteArray>& png) {
        HistoryManager::shared().add(image, std::nullopt, png);
    };
    appServices.hasFavoriteHistoryEntries = [] { return HistoryManager::shared().hasFavoriteEntries(); };
    appServices.screenshotShortcutUsed = [] { UpdateChecker::shared().checkFromScreenshotShortcutIfDue(); };
    appServices.updateMenuItem = [] { return UpdatePresenter::makeUpdateMenuItem(); };
    appServices.showToast
        = [](const QString& text, QScreen* screen, double durationS) { ToastWindow::show(text, screen, durationS); };
    // Takes down a toast only if it still shows the given text. If another message has replaced it
    // in the meantime, that one stays.
    appServices.dismissToast = [](const QString& text) {
        if (ToastWindow::current() && ToastWindow::current()->message() == text) {
            ToastWindow::dismissForCaptureIfNeeded();
        }
    };
    // Every capture of the program keeps our own floating windows out of its grabs.
    const ScreenCapturer::Environment captureEnvironment = CaptureEnvironment::live(services.captureBackend);
    appServices.captureScreen = [captureEnvironment](QScreen* screen, int timeoutMs) {
        return FullScreenCapture::capture(captureEnvironment, screen, timeoutMs);
    };
    appServices.clearEditTempFolder = [] { ImageEditLauncher::clearTempDir(); };
    appServices.copyToEditTemp
        = [](const QString& path, QObject* context, std::function<void(std::optional<QString>)> done) {
              ImageEditLauncher::copyToTemp(path, context, std::move(done));
          };
    // Works in two steps: the call notes which application is in front, and the function it
    // returns gives the focus back later. The first step therefore has to happen before a window
    // of ours takes the focus.
    appServices.captureFrontmostApplication = [windows = services.foregroundWindows.get()] {
        const auto restorer = SourceAppFocusRestorer::captureFrontmostApplication(*windows);
        return std::function<void()>([restorer] { restorer->restore(); });
    };
    // The runner is given a way to make a sampler, not a finished one, so the shared pool and
    // snapshot provider are looked up only when a sampler is needed.
    ColorPickerRunner::makeShared({
        [] {
            OverlayPanelPool* pool = &OverlayPanelPool::shared();
            return std::make_unique<FrozenScreenColorSampler>(
                ScreenSnapshotProvider::shared(), [pool](const QScreen* screen) { return pool->displayID(screen); });
        },
        services.pasteboard.get(),
        [](const QString& hex) { HistoryManager::shared().addColor(hex); },
    });
    // The application in front is noted before the picker starts. If run returns false, the focus
    // is given back here at once; otherwise that is left to the runner, which was handed restore.
    appServices.pickColor = [capture = appServices.captureFrontmostApplication] {
        const std::function<void()> restore = capture();
        if (!ColorPickerRunner::shared().run(nullptr, {}, restore)) {
            restore();
        }
    };
    appServices.pinSelectedImages = [] { PinLauncher::pinSelectedImagesIfAvailable(); };
    appServices.pinClipboardImage = [] { PinLauncher::pinClipboardImageIfAvailable(); };
    appServices.pinClipboardText = [] { PinLauncher::pinClipboardTextIfAvailable(); };
    appServices.keepPinsOnDisplays = [] { PinWindowManager::shared().keepOnDisplays(); };
    // Drag files a crashed run left behind go now, not at the first drag.
    PinImageDragPayload::defaultTemporaryDirectory();
    OCRTranslatePanelPresenter recognitionPanel(services.inputMonitor.get());
    PinHandOffs& pinHandOffs = PinWindowManager::shared().handOffs();
    // False, also when there is no delegate yet, tells the pin that no editor took the image. The
    // delegate calls beforePresent itself once it has a session.
    pinHandOffs.editPinnedImage = [&delegate](const PointImage& image, std::function<void()> beforePresent) {
        return delegate && delegate->handlePinnedImageEditRequest(image, beforePresent);
    };
    pinHandOffs.presentTextRecognition
        = [&services](const PointImage& image, const QRectF& anchor, QScreen* screen, const OCRResult& result) {
              OCRTranslatePanel::presentTextRecognition(
                  image, anchor, screen, result, OCRTranslatePanelServices::live(services.inputMonitor.get()));
          };
    pinHandOffs.recognizeText = [](const PointImage& image, OCRProviderKind kind, const OCRProviderConfig& config,
                                    const CancellationToken& cancellation) {
        return OCRService::recognizeResult(image.pixels, kind, config, cancellation);
    };
    pinHandOffs.addToHistory
        = [](const PointImage& image) { HistoryManager::shared().add(image, std::nullopt, std::nullopt); };

    // The key, the pointer and the presenter are passed on as plain pointers, so they are declared
    // before the history panel and outlive it.
    HotkeyManagerHistoryPreviewKey historyPreviewKey(HotkeyManager::shared());
    QtHistoryPanelPointer historyPointer(services.inputMonitor.get());
    HistoryPreviewServices previewServices
        = HistoryPreviewServices::standard(HistoryManager::shared(), &historyPointer, services.inputMonitor.get());
    // Has to be set before the services are moved into the presenter just below.
    previewServices.uploadImage
        = [](const PointImage& image, QScreen* screen) { UploadManager::shared().upload(image, screen); };
    HistoryPreviewWindowPresenter historyPreview(std::move(previewServices));
    HistoryPanelServices panelServices = HistoryPanelServices::standard(&historyPreviewKey, &historyPointer);
    panelServices.previewPresenter = &historyPreview;
    panelServices.openSettings = [configuredSettings] { configuredSettings().showAsSettings(); };
    HistoryPanelController historyPanel(
        [&delegate](const HistoryEntry& entry) {
            if (delegate) {
                delegate->launchImageFile(entry.fileURL);
            }
        },
        std::move(panelServices));
    // Both hooks refer to the panel declared above, which outlives the delegate that calls them.
    appServices.toggleHistoryPanel = [&historyPanel] { historyPanel.toggleFromUserRequest(true); };
    appServices.hideHistoryForCapture = [&historyPanel] { return historyPanel.hideForCapture(); };

    // Filled in over the next lines and copied as a whole into the session factory, so a field set
    // after that copy would not reach any session.
    DefaultOverlaySessionServices sessionServices;
    sessionServices.backend = services.captureBackend;
    sessionServices.inputMonitor = services.inputMonitor.get();
    sessionServices.ownPresses = services.ownPresses.get();
    sessionServices.pasteboard = services.pasteboard.get();
    // One launcher serves both the overlay and the editor, which each hold a pointer to it.
    LivePinLaunching pins;
    sessionServices.pins = &pins;
    sessionServices.recognitionPanel = &recognitionPanel;
    // The editor, the recording and the renewal of captures all get their display IDs from here,
    // so that they name the same screen alike. The result can be empty for a screen.
    const auto panelDisplayID = [](const QScreen* screen) { return OverlayPanelPool::shared().displayID(screen); };
    const HotkeyManagerShortcutNames editorShortcutNames;
    FreedesktopWorkspace workspace;
    EditorServices editorServices;
    editorServices.hotkeys = &editorShortcutNames;
    editorServices.workspace = &workspace;
    editorServices.displayID = panelDisplayID;
    editorServices.pins = &pins;
    editorServices.recognitionPanel = &recognitionPanel;
    // The editor services keep only a pointer to this object, so it has to be a local that lasts
    // as long as the event loop.
    UploadManagerUploading uploading;
    editorServices.uploader = &uploading;
    editorServices.barcodeDetector = BarcodeDetector::make();
    editorServices.desktopPicture = DesktopPictureFactory::make();
    editorServices.colorPicker = &ColorPickerRunner::shared();
    // Scrolling capture in the editor: wheel clicks, the keyboard grab and the screen grabs.
    editorServices.scrollCapture = ScrollCaptureServices::live(captureEnvironment, services.inputMonitor.get(),
        [&permissions] { return permissions->accessibilityGranted(); });
    // The last field to be set: it takes the finished editor services, and the factory on the next
    // line copies sessionServices. The copy's make() runs when the factory calls for services, not
    // now.
    sessionServices.makeEditor = EditWindowController::factory(editorServices);
    OverlayCaptureSessionFactory sessions([sessionServices] { return sessionServices.make(); });
    appServices.sessions = &sessions;
    appServices.displayID = panelDisplayID;
    appServices.prewarmCapture = [] {
        OverlayPanelPool::shared().prewarm(QGuiApplication::screens());
        ScreenSnapshotProvider::shared().prewarm();
    };
    // The IDs are collected first because panelDisplayID asks the same panel pool that is
    // invalidated at the end. Done the other way round, the lookup would go to a pool in the
    // middle of being renewed.
    appServices.renewCaptureForDisplays = [panelDisplayID] {
        std::set<quint32> displayIDs;
        for (const QScreen* screen : QGuiApplication::screens()) {
            // A screen without an ID is left out of the snapshot renewal but still passed to the
            // panel pool.
            if (const auto id = panelDisplayID(screen)) {
                displayIDs.insert(*id);
            }
        }
        ScreenSnapshotProvider::shared().invalidateAndPrewarm(displayIDs);
        OverlayPanelPool::shared().invalidateAndPrewarm(QGuiApplication::screens());
    };
    // Screen recording: the overlay's record selection starts it; while it
    // runs, the hot keys only stop it.
    const std::unique_ptr<RecordingSession> recording = DefaultRecordingSession::make({ services.captureBackend,
        services.inputMonitor.get(), services.ownPresses.get(), appServices.displayID,
        [](const QString& path) { HistoryManager::shared().addFile(QUrl::fromLocalFile(path)); },
        [&delegate](QMenu* menu) {
            // The result tells the recording whether the tray took its menu; without a delegate or
            // a tray item it is false.
            StatusBarController* tray = delegate ? delegate->statusBarController() : nullptr;
            return tray != nullptr && tray->setTemporaryMenu(menu);
        },
        [] {
            // The screenshot hot key stops a recording; without one, the double tap does.
            const auto hotkey = HotkeyManager::currentHotkey(HotkeyManager::Action::screenshot);
            return hotkey ? HotkeyManager::modifierString(hotkey->modifiers) + HotkeyManager::keyString(hotkey->keyCode)
                          : QStringLiteral("Ctrl, Ctrl");
        } });
    // Recordings a killed run left behind are saved once the loop runs.
    QTimer::singleShot(0, recording.get(), [session = recording.get()] { session->recoverInterruptedRecordings(); });
    // These hooks refer to the recording's owner, which is declared before the delegate and so is
    // destroyed after it.
    appServices.isRecording = [&recording] { return recording->isRecording(); };
    appServices.stopRecording = [&recording] { recording->stopRecording(); };
    appServices.beginRecording
        = [&recording](const QRectF& rect, QScreen* screen) { recording->beginRecording(rect, screen); };
    // Settings asked for during a recording open beside the recorded area,
    // or, with no room for them anywhere, once the recording has ended.
    bool settingsAfterRecording = false;
    const auto showSettings = [configuredSettings, &recording, &settingsAfterRecording] {
        SettingsWindowController& settings = configuredSettings();
        // The window is asked to keep clear only while a recording runs. If that fails, the
        // request is remembered in the flag and the state handler further down shows the settings
        // later. The settings controller has been made by then in any case, since its window is
        // needed for the question.
        if (recording->isRecording() && !recording->keepOutOfRecording(settings.window())) {
            settingsAfterRecording = true;
            return;
        }
        settings.showAsSettings();
    };
    appServices.showSettings = showSettings;

    // A cancelled open panel gives the focus back to the window it came over.
    FinderUploadLauncher::shared().captureFrontmostApplication = appServices.captureFrontmostApplication;
    appServices.uploadFiles = [&services] {
        // Read without waiting for the program that copied; looked at off the main thread.
        FinderSelection::readFileURLs(*services.pasteboard, &FinderUploadLauncher::shared(),
            [](const QList<QUrl>& files) { FinderUploadLauncher::shared().handleTrigger(files); });
    };
    appServices.openImageMerge = [] { ImageMergeLauncher::shared().openEmpty(); };
    appServices.openImageMergeFromSelection = [] { ImageMergeLauncher::shared().openFromShortcutSources(); };
    appServices.isImageMergeWindowVisible = [] { return ImageMergeLauncher::shared().isWindowVisible(); };
    // The result tells the launcher whether the editor accepted the merged image; it is false
    // while there is no delegate.
    ImageMergeLauncher::shared().onContinueEditing
        = [&delegate](const PointImage& image) { return delegate && delegate->continueEditingMergedImage(image); };

    // From here on appServices is moved from and must not be read. The delegate is declared after
    // the objects it points to, so it is destroyed before them.
    AppDelegate appDelegate(std::move(appServices));
    // Now forwarded files, pin edits and tray requests reach the delegate. The guarded pointer
    // empties itself when the delegate is destroyed, so a callback that runs during the teardown
    // finds nothing to call.
    delegate = &appDelegate;
    // Runs at the start and at the end of a recording, as the hot keys have to change both times.
    // The flag is read only once the recording is over, and exchange clears it in the same step,
    // so one request opens the settings once.
    recording->onRecordingStateChanged = [&appDelegate, &recording, &settingsAfterRecording, showSettings] {
        appDelegate.applyHotkeyState();
        if (!recording->isRecording() && std::exchange(settingsAfterRecording, false)) {
            showSettings();
        }
    };
    // Qt tells of one display change in several signals, some of them late:
    // the delegate hears of each new layout once, on a later pass, so that a
    // late signal cannot cancel a selection begun after the change.
    const auto screenLayout = [] {
        QList<QPair<QRect, qreal>> layout;
        for (const QScreen* screen : QGuiApplication::screens()) {
            layout.append({ screen->geometry(), screen->devicePixelRatio() });
        }
        return layout;
    };
    // Taken before the signals are connected, as the state that the first check compares with.
    QList<QPair<QRect, qreal>> knownLayout = screenLayout();
    // Starting a timer that is already waiting restarts it, so several signals in one pass of the
    // event loop end in a single check.
    QTimer layoutCheck;
    layoutCheck.setSingleShot(true);
    layoutCheck.setInterval(0);
    QObject::connect(&layoutCheck, &QTimer::timeout, &appDelegate, [&appDelegate, &knownLayout, screenLayout] {
        QList<QPair<QRect, qreal>> layout = screenLayout();
        // For example, when a screen goes from 1920x1080 to 2560x1440, the first check finds a
        // difference, stores the new layout and tells the delegate. A signal that comes later for
        // the same change finds equal lists and does nothing.
        if (layout != knownLayout) {
            knownLayout = std::move(layout);
            appDelegate.applicationDidChangeScreenParameters();
        }
    });
    const auto screensChanged = [&layoutCheck] { layoutCheck.start(); };
    const auto watchGeometry = [&appDelegate, screensChanged](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, &appDelegate, screensChanged);
    };
    // screenAdded reports only screens that come later, so those already present are connected
    // here.
    for (QScreen* screen : QGuiApplication::screens()) {
        watchGeometry(screen);
    }
    QObject::connect(
        &app, &QGuiApplication::screenAdded, &appDelegate, [screensChanged, watchGeometry](QScreen* screen) {
            watchGeometry(screen);
            screensChanged();
        });
    QObject::connect(&app, &QGuiApplication::screenRemoved, &appDelegate, screensChanged);
    QObject::connect(&app, &QGuiApplication::primaryScreenChanged, &appDelegate, screensChanged);
    // The delegate shuts down first, and the waits follow in the order of what feeds what. Their
    // limits add up: 3 s for exports, 3 s for history writes and 2 s for background tasks, so they
    // hold up quitting for at most about 8 seconds.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &appDelegate, [&appDelegate, &historyStore, &recording] {
        appDelegate.applicationWillTerminate();
        // Before the history's last writes: a finished export adds its GIF.
        recording->saver().finishExportsBeforeQuit(kExportFinishLimit);
        historyStore->waitUntilIdle(kHistoryFlushLimit);
        backgroundTaskPool().waitForDone(kBackgroundWorkLimitMs);
    });

    // Files given at launch open at once, without the launch gate.
    if (!line.openArguments.isEmpty()) {
        appDelegate.requestOpenImageURLs(urlsOf(line.openArguments));
    }
    // Comes after the request above, so files given at launch are already known to the delegate
    // when it finishes launching.
    appDelegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
