/*
 * Builds an AppDelegate whose surroundings are fakes and counters, so that a test can drive it and
 * then look at what it asked for. services() wires each callback to a member of the fixture, and
 * delegate() creates the object on first use, which leaves a test time to store defaults or change
 * flags beforehand. launched() also runs the launch step. The callbacks and pointers refer back
 * into the fixture, so the delegate must not outlive it.
 */
#pragma once

#include "App/AppDelegate.h"
#include "App/FakeCaptureSessions.h"
#include "Platform/Fakes/FakeGlobalHotKeys.h"
#include "Platform/Fakes/FakeGlobalInputMonitor.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "Trigger/HotkeyManager.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// The coordinator over fakes: hot keys, input, sessions, clipboard, history
// and toasts, all recorded.
class AppDelegateFixture : public ::testing::Test {
protected:
    struct Toast {
        QString text;
        QScreen* screen;
        double durationS;
    };
    // Keeps only the size of the image, along with the PNG bytes if the caller passed some.
    struct HistoryAdd {
        QSize pixelSize;
        std::optional<QByteArray> png;
    };

    AppDelegateFixture()
    {
        auto keys = std::make_unique<FakeGlobalHotKeys>();
        // Taken before the move: the manager owns the fake from then on, and this pointer stays
        // valid only as long as hotkeys_ does.
        keys_ = keys.get();
        hotkeys_ = std::make_unique<HotkeyManager>(std::move(keys));
    }

    AppDelegateServices services()
    {
        AppDelegateServices s;
        s.hotkeys = hotkeys_.get();
        s.inputMonitor = &input_;
        s.sessions = &sessions_;
        s.pasteboard = &pasteboard_;
        // Read at each call, so a test can flip the flag even after the delegate exists.
        s.launchGatePasses = [this] { return gatePasses_; };
        s.showStartupDialog = [this] { ++startupDialogs_; };
        s.showSettings = [this] { ++settingsShown_; };
        s.dismissStartupDialogForExternalOpen = [this] { ++startupDismissals_; };
        s.addToHistory = [this](const PointImage& image, const std::optional<QByteArray>& png) {
            history_.push_back({ image.pixelSize(), png });
        };
        s.showToast = [this](const QString& text, QScreen* screen, double durationS) {
            toasts_.push_back({ text, screen, durationS });
        };
        s.dismissToast = [this](const QString& text) { dismissedToasts_ << text; };
        // Makes no copy and hands back the same path before returning, so whatever follows the
        // copy runs at once, without an event loop.
        s.copyToEditTemp
            = [](const QString& path, QObject*, std::function<void(std::optional<QString>)> done) { done(path); };
        // Capturing and restoring are counted apart: the second counter moves only when the
        // returned function is called.
        s.captureFrontmostApplication = [this] {
            ++focusCaptures_;
            return std::function<void()>([this] { ++focusRestores_; });
        };
        s.isRecording = [this] { return recording_; };
        s.stopRecording = [this] { ++recordingStops_; };
        s.pinClipboardImage = [this] { ++clipboardPins_; };
        s.prewarmCapture = [this] { ++captureWarmups_; };
        s.renewCaptureForDisplays = [this] { ++captureRenewals_; };
        s.keepPinsOnDisplays = [this] { ++pinPlacements_; };
        s.statusItem = false;
        // Short ticks keep countdown tests quick.
        s.countdownTickMs = 40;
        return s;
    }

    AppDelegate& delegate()
    {
        if (!delegate_) {
            delegate_ = std::make_unique<AppDelegate>(services());
        }
        return *delegate_;
    }

    // Runs the launch step on each call, so use it once per test and delegate() after that.
    AppDelegate& launched()
    {
        delegate().applicationDidFinishLaunching();
        return *delegate_;
    }

    // The prefix is joined to both key names: "x" would write "xHotkeyKeyCode" and
    // "xHotkeyModifiers".
    void storeHotkey(const char* prefix, qint64 keyCode, qint64 modifiers)
    {
        defaults_.db().setInteger(QLatin1String(prefix) + QLatin1String("HotkeyKeyCode"), keyCode);
        defaults_.db().setInteger(QLatin1String(prefix) + QLatin1String("HotkeyModifiers"), modifiers);
    }

    static PointImage image(int width = 40, int height = 30)
    {
        QImage pixels(width, height, QImage::Format_ARGB32);
        pixels.fill(QColor(30, 120, 200));
        return PointImage::fromPixels(pixels);
    }

    static QString text(const char* key) { return Localizer::string(QLatin1String(key)); }

    // Compares the text in the current language and the exact duration; the screen is ignored.
    bool hasToast(const char* key, double durationS) const
    {
        return std::any_of(toasts_.begin(), toasts_.end(),
            [&](const Toast& toast) { return toast.text == text(key) && toast.durationS == durationS; });
    }

    TestSupport::ScopedDefaults defaults_;
    FakeGlobalHotKeys* keys_ = nullptr;
    std::unique_ptr<HotkeyManager> hotkeys_;
    FakeGlobalInputMonitor input_;
    FakeCaptureSessionFactory sessions_;
    FakePasteboard pasteboard_;
    bool gatePasses_ = true;
    bool recording_ = false;
    int startupDialogs_ = 0;
    int settingsShown_ = 0;
    int startupDismissals_ = 0;
    int recordingStops_ = 0;
    int clipboardPins_ = 0;
    int focusCaptures_ = 0;
    int focusRestores_ = 0;
    int captureWarmups_ = 0;
    int captureRenewals_ = 0;
    int pinPlacements_ = 0;
    std::vector<HistoryAdd> history_;
    std::vector<Toast> toasts_;
    QStringList dismissedToasts_;
    // Declared last so that it is destroyed first, while the fakes, the manager and the counters
    // it refers to still exist.
    std::unique_ptr<AppDelegate> delegate_;
};
