/*
 * Runs a colour sampler and passes on its result. run creates the sampler and shows it; its report
 * arrives in handleResult, which retires the sampler, copies the hex value, records it if the
 * history is enabled, and then calls back. activeColorSampler_ marks the one running sampler, and
 * both cancel and handleResult empty it before anything else happens, so a late report finds no
 * match.
 */
#include "Capture/Overlay/ColorPickerRunner.h"

#include "Capture/Overlay/OverlayWindowController.h"
#include "Clipboard/ClipboardManager.h"
#include "Platform/MainThread.h"
#include "Platform/Pasteboard.h"
#include "Platform/UsageChecks.h"
#include "UI/ToastWindow.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace {

// Returns a reference to the pointer itself, so makeShared can assign through it. The pointer
// starts null, which is what hasShared tests.
ColorPickerRunner*& sharedRunner()
{
    static ColorPickerRunner* runner = nullptr;
    return runner;
}

// Maps 0..1 to 0..255 with rounding and clamps what lies outside: 0.5 gives 128, 1.2 gives 255 and
// -0.1 gives 0.
int component(double value)
{
    if (value >= 1) {
        return 255;
    }
    return static_cast<int>(std::lround(std::max(value, 0.0) * 255));
}

} // namespace

ColorPickerRunner::ColorPickerRunner(Environment environment)
    : environment_(std::move(environment))
{
}

ColorPickerRunner::~ColorPickerRunner()
{
    *alive_ = false;
    if (activeColorSampler_) {
        activeColorSampler_->close();
    }
}

void ColorPickerRunner::makeShared(Environment environment)
{
    MainThread::check("ColorPickerRunner::makeShared");
    // The first runner stays in place; a second call discards its environment, and reports the
    // misuse when usage checks are on.
    if (sharedRunner()) {
        if (UsageChecks::enabled()) {
            UsageChecks::fail("ColorPickerRunner::makeShared called twice");
        }
        return;
    }
    sharedRunner() = new ColorPickerRunner(std::move(environment));
}

ColorPickerRunner& ColorPickerRunner::shared()
{
    if (!sharedRunner()) {
        UsageChecks::fail("ColorPickerRunner::shared before the composition root made it");
    }
    return *sharedRunner();
}

bool ColorPickerRunner::hasShared()
{
    return sharedRunner() != nullptr;
}

ColorPickerRunner::PickResult ColorPickerRunner::pickResult(const QColor& color)
{
    // Extended-range components stay as they are; other colours are read as sRGB.
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    // The hex text and the returned colour are made from the same rounded integers, so they agree
    // exactly: 1, 0.5, 0 becomes 255, 128, 0 and "#FF8000".
    const int r = component(rgb.redF());
    const int g = component(rgb.greenF());
    const int b = component(rgb.blueF());
    return { QColor(r, g, b), QString::asprintf("#%02X%02X%02X", r, g, b) };
}

bool ColorPickerRunner::run(
    QScreen* screen, std::function<void(const QColor&, const QString&)> onPicked, std::function<void()> onFinished)
{
    MainThread::check("ColorPickerRunner::run");
    // Without a sampler factory no pick can start, and the caller gets false just as for a busy
    // runner. Neither callback is called in that case.
    if (activeColorSampler_ || !environment_.makeSampler) {
        return false;
    }
    activeColorSampler_ = environment_.makeSampler();
    if (!activeColorSampler_) {
        return false;
    }
    // Serves as the identity of this run: handleResult compares it with the active sampler to tell
    // a current report from a stale one.
    ColorSampling* sampler = activeColorSampler_.get();
    // Expires with the runner, so a report that arrives after its destruction returns before
    // touching this.
    std::weak_ptr<bool> alive = alive_;
    // Becomes null if the screen is removed during sampling; the toast then goes to the screen
    // under the pointer.
    QPointer<QScreen> weakScreen(screen);
    sampler->show([this, alive, sampler, weakScreen, onPicked = std::move(onPicked),
                      onFinished = std::move(onFinished)](std::optional<QColor> color) {
        if (alive.expired()) {
            return;
        }
        handleResult(sampler, color, weakScreen, onPicked, onFinished);
    });
    return true;
}

void ColorPickerRunner::handleResult(ColorSampling* sampler, std::optional<QColor> color, QScreen* screen,
    const std::function<void(const QColor&, const QString&)>& onPicked, const std::function<void()>& onFinished)
{
    // Covers a report after cancel and a second report from the same sampler, so a pick is handled
    // at most once.
    if (activeColorSampler_.get() != sampler) {
        return;
    }
    // The sampler reports from inside its own event handling: it goes once
    // control is back in the event loop, or with the runner when that never comes.
    finishedColorSamplers_.deleteLater(std::move(activeColorSampler_));
    // Started for a pick and for giving up alike, since endedWithin asks only when sampling ended.
    lastEnd_.start();

    // No colour means the user gave up: onFinished still runs, but clipboard, history and toast
    // are left untouched.
    if (!color) {
        if (onFinished) {
            onFinished();
        }
        return;
    }
    const PickResult result = pickResult(*color);
    ClipboardManager::copyColorToClipboard(
        result.hex, environment_.pasteboard ? *environment_.pasteboard : Pasteboard::general());
    // The copy above happens regardless; only the history entry and the remembered last colour
    // depend on this setting.
    if (Defaults::historyCacheEnabled()) {
        if (environment_.addColorToHistory) {
            environment_.addColorToHistory(result.hex);
        }
        Defaults::setLastPickedColorHex(result.hex);
    }
    if (onPicked) {
        onPicked(result.color, result.hex);
    }
    QScreen* toastScreen = screen ? screen : OverlayWindowController::screenForMouseLocation();
    ToastWindow::show(Localizer::string(QStringLiteral("colorCopied")).arg(result.hex), toastScreen, 1.5);
    // Comes last, so the copy, the history entry and onPicked are all done by the time the caller
    // hears that the pick is over.
    if (onFinished) {
        onFinished();
    }
}

void ColorPickerRunner::cancel()
{
    if (!activeColorSampler_) {
        return;
    }
    // Taken out of the member before close(), so a report sent from within close() no longer
    // matches in handleResult and no callback runs.
    std::unique_ptr<ColorSampling> sampler = std::move(activeColorSampler_);
    lastEnd_.start();
    sampler->close();
}
