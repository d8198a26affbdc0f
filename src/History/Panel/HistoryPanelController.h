#pragma once

#include "History/Panel/HistoryPanelPointer.h"
#include "History/Panel/HistoryPanelServices.h"
#include "History/Store/HistoryEntry.h"
#include "Platform/NotificationCenter.h"

#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HistoryFloatingPanel;
class HistoryNotchWindowController;
class HistoryPanelContentView;
class QObject;

// The one way the program opens the history: shows or hides the floating
// dialog at the top of the pointer's screen, or the notch island where the
// display has a camera housing, and closes an unlocked dialog on a click
// anywhere outside it.
class HistoryPanelController {
public:
    HistoryPanelController(std::function<void(const HistoryEntry&)> onEditEntry, HistoryPanelServices services);
    ~HistoryPanelController();
    HistoryPanelController(const HistoryPanelController&) = delete;
    HistoryPanelController& operator=(const HistoryPanelController&) = delete;

    // The history hot key and the status menu's item (always with true).
    void toggleFromUserRequest(bool holdOpenUntilMouseEnters);

    // Takes an open dialog off the screen, without handing the keyboard on,
    // until the result is called: a capture starting now must not see it,
    // and the overlay takes the keyboard. The dialog comes back, without the
    // keyboard, if it is still open then.
    [[nodiscard]] std::function<void()> hideForCapture();

    void displayModesChanged();
    void historyCacheEnabledChanged();
    void screenParametersChanged();

    // The dialog's frame (y-up screen points) on a screen's visible frame;
    // nothing stands for "no screen at all".
    static QRectF dialogFrame(const std::optional<QRectF>& visibleFrame);
    // Whether a point lies in a frame that holds its minimum edges only.
    static bool frameContains(const QRectF& frame, QPointF point);

    HistoryFloatingPanel* dialogPanel() const { return dialogPanel_.get(); }
    HistoryPanelContentView* dialogContentView() const { return dialogContent_; }
    bool isDialogLocked() const { return isDialogLocked_; }
    HistoryNotchWindowController* notchController() const { return notchController_.get(); }

private:
    bool isShowable() const;
    bool isNotchWanted() const;
    void syncNotchAvailability();
    void showDialog();
    void closeDialog();
    void startDialogOutsideMonitoring();
    void stopDialogOutsideMonitoring();
    void handleOutsidePress(QPointF screenPoint);

    std::function<void(const HistoryEntry&)> onEditEntry_;
    HistoryPanelServices services_;
    std::unique_ptr<HistoryFloatingPanel> dialogPanel_;
    // Closed dialogs until the event loop destroys them.
    std::vector<QPointer<HistoryFloatingPanel>> closingDialogs_;
    HistoryPanelContentView* dialogContent_ = nullptr;
    std::vector<std::unique_ptr<HistoryPanelPointer::Monitor>> dialogOutsideMonitors_;
    bool isDialogLocked_ = false;
    std::unique_ptr<HistoryNotchWindowController> notchController_;
    std::vector<std::unique_ptr<NotificationCenter::ObserverToken>> observers_;
    // Work posted to the main thread ends with the controller.
    std::unique_ptr<QObject> context_;
};
