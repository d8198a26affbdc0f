/*
 * Decides whether the history can be shown at all and in which form, then creates, places and
 * closes the dialog or the notch controller. Changes of settings and screens lead to
 * syncNotchAvailability, which brings the notch in line with the present state, while the dialog
 * is opened on request through toggleFromUserRequest. Closing goes through closeDialog, which
 * takes the panel off the screen at once but leaves its destruction to the event loop. Requests
 * from inside the dialog and presses outside it are therefore posted to context_, and they check
 * the state again when they run.
 */
#include "History/Panel/HistoryPanelController.h"

#include "History/Panel/HistoryFloatingPanel.h"
#include "History/Panel/HistoryNotchWindowController.h"
#include "History/Panel/HistoryPanelChromeView.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "History/Store/HistoryManager.h"
#include "Platform/MainThread.h"
#include "UI/FloatingWindowStack.h"
#include "UI/X11/X11WindowHints.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/NotificationNames.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

constexpr double dialogHeight = 222;

// The visible frame of the first screen that holds the pointer, else the
// primary screen's, else the first one's; nothing without screens.
std::optional<QRectF> visibleFrameUnderPointer(QPointF pointer)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (YUpGeometry::screenFrame(screen).contains(pointer)) {
            // The whole screen is searched for the pointer but only its available area is
            // returned, so a pointer over a desktop bar still picks that screen.
            return YUpGeometry::globalToScreen(QRectF(screen->availableGeometry()));
        }
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        return YUpGeometry::globalToScreen(QRectF(primary->availableGeometry()));
    }
    if (!screens.isEmpty()) {
        return YUpGeometry::globalToScreen(QRectF(screens.first()->availableGeometry()));
    }
    return std::nullopt;
}

} // namespace

HistoryPanelController::HistoryPanelController(
    std::function<void(const HistoryEntry&)> onEditEntry, HistoryPanelServices services)
    : onEditEntry_(std::move(onEditEntry))
    , services_(std::move(services))
    , context_(std::make_unique<QObject>())
{
    if (services_.center) {
        observers_.push_back(services_.center->addObserver(
            NotificationNames::historyPanelDisplayModesDidChange, [this] { displayModesChanged(); }));
        // Both cache settings share one handler, because isShowable reads them together.
        observers_.push_back(services_.center->addObserver(
            NotificationNames::historyCacheEnabledDidChange, [this] { historyCacheEnabledChanged(); }));
        observers_.push_back(services_.center->addObserver(
            NotificationNames::clipboardTextCacheEnabledDidChange, [this] { historyCacheEnabledChanged(); }));
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // With context_ as the receiver, Qt ends these connections when the context is destroyed.
        QObject::connect(app, &QGuiApplication::screenAdded, context_.get(), [this] { screenParametersChanged(); });
        QObject::connect(app, &QGuiApplication::screenRemoved, context_.get(), [this] { screenParametersChanged(); });
        QObject::connect(
            app, &QGuiApplication::primaryScreenChanged, context_.get(), [this] { screenParametersChanged(); });
    }
    syncNotchAvailability();
}

HistoryPanelController::~HistoryPanelController()
{
    // Dropped first, so that no notification starts the notch again during the teardown.
    observers_.clear();
    closeDialog();
    // closeDialog only schedules the deletion, and the event loop may not run again after this.
    // Panels still waiting are deleted here; for those already gone the pointer is null and delete
    // does nothing.
    for (const QPointer<HistoryFloatingPanel>& closing : closingDialogs_) {
        delete closing.data();
    }
    notchController_.reset();
}

QRectF HistoryPanelController::dialogFrame(const std::optional<QRectF>& visibleFrame)
{
    const QRectF visible = visibleFrame.value_or(QRectF(0, 0, 1200, 800));
    // The upper limit is applied last, so it beats the minimum of 420 on a narrow screen. A width
    // of 1200 gives 840, 500 gives 420 and 400 gives 372.
    const double width = std::min(std::max(0.7 * visible.width(), 420.0), visible.width() - 28);
    const double x = visible.x() + visible.width() / 2 - width / 2;
    // With y pointing up, the top edge is y plus height, and the dialog hangs 12 below it: for the
    // 1200 by 800 fallback y is 566 and x is 180.
    const double y = visible.y() + visible.height() - dialogHeight - 12;
    return { x, y, width, dialogHeight };
}

// A frame from 0 with width 100 holds 0 but not 100, so a point on the edge shared by two frames
// belongs to one of them. QRectF::contains would count both edges.
bool HistoryPanelController::frameContains(const QRectF& frame, QPointF point)
{
    return point.x() >= frame.x() && point.x() < frame.x() + frame.width() && point.y() >= frame.y()
        && point.y() < frame.y() + frame.height();
}

// With both caches off, the history can still be opened as long as there are favourites in the
// store.
bool HistoryPanelController::isShowable() const
{
    if (Defaults::historyCacheEnabled() || Defaults::clipboardTextCacheEnabled()) {
        return true;
    }
    return services_.store && services_.store->hasFavoriteEntries();
}

bool HistoryPanelController::isNotchWanted() const
{
    return Defaults::historyPanelDisplayMode() == Defaults::HistoryPanelDisplayMode::notch && isShowable();
}

void HistoryPanelController::toggleFromUserRequest(bool holdOpenUntilMouseEnters)
{
    if (!isShowable()) {
        return;
    }
    if (Defaults::historyPanelDisplayMode() == Defaults::HistoryPanelDisplayMode::dialog) {
        // A dialog hidden by hideForCapture exists but is not visible; the request then replaces
        // it with a new one instead of closing it.
        if (dialogPanel_ && dialogPanel_->isVisible()) {
            closeDialog();
        } else {
            showDialog();
        }
        return;
    }
    // The last sync may have found nothing to show, for instance before there were favourites, so
    // the notch is created now if needed.
    if (!notchController_) {
        notchController_ = std::make_unique<HistoryNotchWindowController>(onEditEntry_, services_);
    }
    notchController_->toggleFromUserRequest(holdOpenUntilMouseEnters);
}

// Can be called at any time: it acts only if the wish and the present state differ.
void HistoryPanelController::syncNotchAvailability()
{
    const bool wanted = isNotchWanted();
    if (wanted && !notchController_) {
        notchController_ = std::make_unique<HistoryNotchWindowController>(onEditEntry_, services_);
    } else if (!wanted && notchController_) {
        notchController_->close();
        notchController_.reset();
    }
}

void HistoryPanelController::displayModesChanged()
{
    syncNotchAvailability();
    if (Defaults::historyPanelDisplayMode() == Defaults::HistoryPanelDisplayMode::notch) {
        closeDialog();
    }
}

void HistoryPanelController::historyCacheEnabledChanged()
{
    if (!isShowable()) {
        closeDialog();
    }
    syncNotchAvailability();
}

void HistoryPanelController::screenParametersChanged()
{
    syncNotchAvailability();
}

void HistoryPanelController::showDialog()
{
    // Leaves one dialog at most, and clears the lock and the monitors of the one before.
    closeDialog();
    const QRectF frame = dialogFrame(visibleFrameUnderPointer(services_.pointer->location()));
    auto panel = std::make_unique<HistoryFloatingPanel>(
        HistoryFloatingPanel::Options { FloatingWindowLevel::historyDialog, 18 });
    // Set before the chrome is made, which takes its size from the panel.
    panel->setScreenFrame(frame);
    auto* chrome = new HistoryPanelChromeView(panel.get());
    chrome->setGeometry(0, 0, panel->width(), panel->height());
    // The view goes with the panel; the callbacks find the controller through
    // the context, which dies with it.
    QPointer<QObject> alive(context_.get());
    auto* content = new HistoryPanelContentView(
        HistoryPanelPresentation::dialog,
        [this, alive] {
            if (alive && !isDialogLocked_) {
                // The request may come from inside the view that closing destroys.
                MainThread::post(context_.get(), [this] {
                    // The lock may have been set between the request and this pass, so it is read
                    // again.
                    if (!isDialogLocked_) {
                        closeDialog();
                    }
                });
            }
        },
        [this, alive](bool locked) {
            if (alive) {
                isDialogLocked_ = locked;
            }
        },
        onEditEntry_, services_, chrome);
    content->setGeometry(chrome->rect());
    // Posted, because the request comes from the panel that closing is about to give up.
    panel->onCancel = [this] { MainThread::post(context_.get(), [this] { closeDialog(); }); };
    content->setActive(true);
    dialogContent_ = content;
    dialogPanel_ = std::move(panel);
    dialogPanel_->orderFrontAndMakeKey();
    content->setFocus(Qt::ActiveWindowFocusReason);
    // Comes after dialogPanel_ is set, as the monitor remembers that panel to tell it from later
    // ones.
    startDialogOutsideMonitoring();
}

std::function<void()> HistoryPanelController::hideForCapture()
{
    if (!dialogPanel_ || !dialogPanel_->isVisible()) {
        return [] {};
    }
    QPointer<HistoryFloatingPanel> hidden(dialogPanel_.get());
    FloatingWindowStack::shared().orderOut(hidden);
    // Unhovered while hidden: the preview's Space key is given up.
    dialogContent_->syncHoverStateWithCurrentMouse();
    X11WindowHints::syncWithServer();
    QPointer<QObject> alive(context_.get());
    return [this, alive, hidden] {
        // The dialog may have been closed or replaced meanwhile. A closed panel can live on until
        // the event loop deletes it, so the comparison with dialogPanel_ is what keeps it from
        // coming back.
        if (alive && hidden && hidden == dialogPanel_.get() && !hidden->isVisible()) {
            hidden->orderFrontWithoutKey();
        }
    };
}

// Does no harm without a dialog: the monitors are dropped and the lock is cleared either way.
void HistoryPanelController::closeDialog()
{
    stopDialogOutsideMonitoring();
    if (dialogPanel_) {
        dialogPanel_->orderOut();
        // The content belongs to the panel, so it is deactivated while it still exists and its
        // pointer is cleared before the panel is given up.
        dialogContent_->setActive(false);
        dialogContent_ = nullptr;
        // Destroyed once the event loop runs again: the close may come from
        // inside the panel.
        std::erase_if(closingDialogs_, [](const QPointer<HistoryFloatingPanel>& closing) { return !closing; });
        // The unique_ptr lets go and the event loop becomes the owner. The guarded pointer in the
        // list lets the destructor find panels that were not deleted yet.
        closingDialogs_.emplace_back(dialogPanel_.release());
        closingDialogs_.back()->deleteLater();
    }
    isDialogLocked_ = false;
}

void HistoryPanelController::startDialogOutsideMonitoring()
{
    QPointer<HistoryFloatingPanel> panel(dialogPanel_.get());
    auto monitor = services_.pointer->monitorPresses([this, panel](HistoryPanelPointer::Button, QPointF point) {
        // Decided on a later pass: the monitor that reports the press goes with the dialog.
        MainThread::post(context_.get(), [this, panel, point] {
            // A press queued for one dialog must not close another that has replaced it since.
            if (panel && panel == dialogPanel_.get()) {
                handleOutsidePress(point);
            }
        });
    });
    // Without a monitor the dialog still works, but a press outside does not close it.
    if (monitor) {
        dialogOutsideMonitors_.push_back(std::move(monitor));
    }
}

void HistoryPanelController::stopDialogOutsideMonitoring()
{
    dialogOutsideMonitors_.clear();
}

// Takes y-up screen points. A locked dialog stays open wherever the press lands.
void HistoryPanelController::handleOutsidePress(QPointF screenPoint)
{
    if (!dialogPanel_) {
        return;
    }
    if (frameContains(dialogPanel_->screenFrame(), screenPoint) || isDialogLocked_) {
        return;
    }
    // The windows that open from the dialog (the previews, the QR code)
    // stand above it: a press there is no press outside it.
    const FloatingWindowStack& stack = FloatingWindowStack::shared();
    const QWidget* hit = stack.windowAt(YUpGeometry::screenToGlobal(screenPoint).toPoint());
    // Only a window on a strictly higher level counts as part of the dialog; one on the same
    // level, or no window at all, lets the dialog close.
    if (hit && stack.level(hit) > stack.level(dialogPanel_.get())) {
        return;
    }
    closeDialog();
}
