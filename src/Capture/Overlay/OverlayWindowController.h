#pragma once

#include "Capture/Overlay/MagnifierLensPanelWindow.h"
#include "Capture/Overlay/OverlaySessionServices.h"
#include "Capture/Overlay/SelectionViewDelegate.h"
#include "Capture/Screen/ScreenSnapshotEvent.h"
#include "Capture/Screen/WindowCapturePreparation.h"
#include "Handoffs/CaptureSessionHandoff.h"
#include "Handoffs/EditWindowControlling.h"
#include "Platform/GlobalInputMonitor.h"
#include "UI/KeyboardFocusReturn.h"
#include "Utilities/CaptureTriggerContext.h"
#include "Utilities/PointImage.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class CursorChipWindow;
class OverlayPanel;
class QInputEvent;
class QKeyEvent;
class QMouseEvent;
class QScreen;
class SelectionView;

// One capture session over all displays: every display freezes under an
// overlay panel showing its snapshot, the user selects a region or clicks a
// window, and the result goes to the in-place editor, an immediate action, a
// new recording or a parked draft, or nowhere (cancelled, failed). Main
// thread only, from activate() to its tear-down; every asynchronous result
// carries the session's generation and is dropped once that has moved on.
class OverlayWindowController final : public QObject, public SelectionViewDelegate {
    Q_OBJECT
public:
    using PostCaptureAction = ::PostCaptureAction;
    using PresetSource = ::PresetSource;

    // A parked in-place edit, handed to the owner and later given back.
    struct SuspendedEditDraft {
        QRectF captureRect;
        std::optional<quint32> screenDisplayID;
        QRectF screenFrame;
        QRectF selectionRect;
        QRectF selectionViewRect;
        std::optional<QString> selectionSizeLabelOverride;
        bool selectionLocked = false;
        bool selectionInteractionEnabled = true;
        std::optional<QRectF> selectionAdjustmentBounds;
        std::optional<PointImage> preSnapshot;
        std::optional<PointImage> overrideBaseImage;
        std::optional<PointImage> windowBaseImage;
        bool isWindowCapture = false;
        std::shared_ptr<const EditWindowRestorableState> editorState;
        bool keepsEditorAcrossSpaces = false;
    };

    using Callbacks = CaptureSessionCallbacks<SuspendedEditDraft>;

    static constexpr double defaultSnapshotTimeoutS = 8;
    static constexpr double defaultWindowCaptureTimeoutS = 2;

    // A plain capture.
    OverlayWindowController(OverlaySessionServices services, PostCaptureAction action,
        std::optional<CaptureTriggerContext> triggerContext, Callbacks callbacks);
    // A session that edits an existing image.
    OverlayWindowController(OverlaySessionServices services, PointImage presetImage,
        std::optional<PresetSource> presetSource, bool keepsEditorAcrossSpaces, Callbacks callbacks);
    // A session that resumes a parked edit.
    OverlayWindowController(OverlaySessionServices services, SuspendedEditDraft suspendedDraft, Callbacks callbacks);
    ~OverlayWindowController() override;

    double snapshotTimeoutS = defaultSnapshotTimeoutS;
    double windowCaptureTimeoutS = defaultWindowCaptureTimeoutS;

    void activate();
    void cancel();
    void screenParametersDidChange();
    void confirmFromKeyboard();
    bool pinFromKeyboard();

    // --- Read-only state ---
    bool isOverlayPresented() const { return !windows_.empty(); }
    bool isMagnifierLensPanelPresented() const { return magnifierLensPanel_ != nullptr; }
    MagnifierLensPanelWindow::Format currentMagnifierLensPanelFormat() const { return magnifierLensPanelFormat_; }
    bool isSelectionInteractive() const;
    std::vector<SelectionView*> activeSelectionViews() const;
    bool isWaitingForSnapshot() const { return pendingSelection_.has_value(); }
    bool isWaitingForWindowCapture() const { return pendingWindowCapture_.has_value(); }
    int appliedSnapshotCount() const { return static_cast<int>(screenSnapshots_.size()); }
    bool hasActiveEditor() const { return editController_ != nullptr; }
    bool isCaptureSessionEnded() const { return sessionEnded_; }
    EditWindowControlling* editController() const { return editController_.get(); }
    CursorChipWindow* chipWindow() const { return chipWindow_; }
    MagnifierLensPanelWindow* magnifierLensPanel() const { return magnifierLensPanel_; }
    const std::vector<QPointer<OverlayPanel>>& windows() const { return windows_; }
    PostCaptureAction postCaptureAction() const { return postCaptureAction_; }

    // --- Keys, also for the panels' own key events ---
    // The overlay's key table; true when the event was swallowed.
    bool handleKeyEvent(QKeyEvent& event);
    // The same table for Escape and modifiers sent to other programs.
    void handleGlobalInput(const GlobalInputMonitor::Event& event);

    // --- Aspect ratios ---
    static std::optional<double> persistedSelectionAspectRatio();
    static QString aspectRatioLabel(double ratio);
    static QString aspectRatioCursorChipText(PostCaptureAction action, std::optional<double> ratio);
    static QString cursorChipText(PostCaptureAction action);
    static const std::vector<double>& selectionAspectRatioPresets();

    // --- Preset layout ---
    struct PresetDisplayMetrics {
        QSizeF selectionSize;
        QSizeF displaySize;
    };
    static PresetDisplayMetrics displayMetrics(QSizeF imageSize, const QRectF& visibleFrame);
    static std::optional<QString> scaleLabelText(QSizeF imageSize, QSizeF displaySize);
    static QScreen* screenForSuspendedDraft(
        const SuspendedEditDraft& draft, const std::function<std::optional<quint32>(const QScreen*)>& displayID);
    static std::optional<quint32> displayIDUnderPointer(
        const std::function<std::optional<quint32>(const QScreen*)>& displayID);
    static QScreen* screenForMouseLocation();
    // The selection's three forms: view rectangle -> global screen rectangle
    // -> global display (capture) rectangle.
    static QRectF screenRect(const QRectF& viewRect, const SelectionView* view);
    static QRectF captureRect(const QRectF& screenRect);

    // --- SelectionViewDelegate ---
    void selectionDidStart(SelectionStartReason reason) override;
    void selectionDidChange(const QRectF& rect, SelectionView* view) override;
    void selectionDidComplete(
        const QRectF& rect, SelectionView* view, bool isWindowSelection, std::optional<quint32> windowID) override;
    void selectionDidHoverWindow(const std::optional<DetectedWindow>& window) override;
    void selectionDidDoubleClickInsideSelection(SelectionView* view) override;
    void selectionMaskDidDoubleClick(SelectionView* view) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the session's key and mouse rules apply to an event sent to target.
    bool isSessionInputTarget(QObject* target) const;

private:
    enum class PresentationBlocker { none, applicationModal, eventTracking };

    struct PendingSelection {
        QRectF rect;
        QRectF screenRect;
        QRectF captureRect;
        QPointer<QScreen> screen;
        QPointer<SelectionView> selectionView;
        quint32 displayID = 0;
        bool isWindowSelection = false;
        std::optional<quint32> windowID;
    };
    struct PendingWindowCapture {
        QUuid id;
        int generation = 0;
        PendingSelection request;
        std::optional<PointImage> preSnapshot;
    };
    struct SelectionViewState {
        std::optional<QString> selectionSizeLabelOverride;
        bool selectionLocked = false;
        bool selectionInteractionEnabled = true;
        std::optional<QRectF> selectionAdjustmentBounds;

        static SelectionViewState of(const SelectionView& view);
        void apply(SelectionView& view) const;
    };
    struct ActiveEditorContext {
        QRectF captureRect;
        QPointer<QScreen> screen;
        QRectF selectionRect;
        QRectF selectionViewRect;
        QPointer<SelectionView> hostSelectionView;
        SelectionViewState selectionViewState;
        std::optional<PointImage> preSnapshot;
        std::optional<PointImage> overrideBaseImage;
        std::optional<PointImage> windowBaseImage;
        bool isWindowCapture = false;
    };
    struct CurrentEditHistoryDraft {
        ActiveEditorContext context;
        std::shared_ptr<const EditWindowRestorableState> editorState;
    };
    enum class Kind { plain, preset, suspended };
    enum class PointerFeedback { none, chip, loupe };

    OverlayWindowController(OverlaySessionServices services, Kind kind, Callbacks callbacks);
    bool isPlainStillCapture() const { return kind_ == Kind::plain && postCaptureAction_ != PostCaptureAction::record; }
    std::optional<quint32> displayIDOf(const QScreen* screen) const;

    // Session lifecycle.
    std::vector<ScreenSnapshotTarget> snapshotTargets() const;
    void beginOverlaySession();
    void startSnapshotCapture(const std::vector<ScreenSnapshotTarget>& targets, int generation);
    // Sessions without snapshots on a desktop without a compositing manager:
    // the opaque panels paint the screen as it was before they mapped.
    void startBackdropCapture(const std::vector<ScreenSnapshotTarget>& targets, int generation);
    void handleBackdropEvent(const ScreenSnapshotEvent& event, int generation);
    void startWindowEnumeration(int generation);
    void handleSnapshotEvent(const ScreenSnapshotEvent& event, int generation);
    void resumePendingSelectionIfReady(quint32 displayID);
    void finishSelectionCaptureFailure();
    // Tear-down, then onComplete(nothing) and the focus return.
    void endWithoutResult();
    void finishDeferredPresentationIfReady(std::optional<quint32> displayID, int generation, bool force);
    void scheduleOverlayPresentation(int generation);
    void dismissPresentationBlockerIfActive(PresentationBlocker blocker);
    void tearDown();

    // Presentation and keyboard.
    void presentOverlay(int generation);
    void recordFirstFrame(int generation, std::optional<quint32> displayID);
    void claimSelectionForeground();
    void claimSelectionKeyboardFocus();
    enum class FocusHold { untilTaken, throughRetries };
    void takeKeyboardFocus(SelectionView* view, FocusHold hold = FocusHold::untilTaken);
    void refreshSelectionCursor();
    void claimForegroundAfterFocusSensitiveSnapshotIfNeeded();
    void focusSensitiveSnapshotResolved(quint32 displayID);
    void runEditorConfirmation();
    bool switchHistoryImageFromKeyboard(const QKeyEvent& event);
    bool handleLeftMouseDown(const QMouseEvent& event);
    bool isPropagatedCopy(QObject* watched, const QInputEvent& event);
    bool textFieldIsActive() const;
    bool editorIsBusy() const;
    void showChip(const QString& text);
    // The view of a panel about to map whose snapshot the window system now
    // draws under it; null when the panel paints it alone.
    SelectionView* showSnapshotUnderPanel(OverlayPanel* panel);
    bool panelMayShow(OverlayPanel* panel) const;
    void revealPanelsWithSnapshots();
    void retireEditor();

    // Display changes. Nothing moves our panels for us: the editor's panel
    // goes with its editor to where its display went, or onto the display
    // nearest to where it was when that went away. True when it moved.
    bool keepEditorOnADisplay();
    // The frozen picture the session has of a display; nothing without one.
    std::optional<PointImage> frozenPicture(const QScreen* screen) const;

    // Aspect ratios.
    bool cycleSelectionAspectRatioFromKeyboard(const QKeyEvent& event);

    // Loupe.
    void setupMagnifierLensPanel();
    void refreshMagnifierLensPanelContent();
    void copyMagnifierLensPanelColor(const MagnifierSample& sample);
    void dismissMagnifierLensPanel();

    // Completion and hand-over.
    void lockSelectionForCompletion(QWidget* activeWindow);
    void presentInitialSelection(const PendingSelection& request, const std::optional<PointImage>& preSnapshot,
        const std::optional<PointImage>& windowBaseImage);
    std::optional<PointImage> preSnapshotImage(
        const QRectF& captureRect, QScreen* screen, const std::optional<PointImage>& preSnapshot) const;
    ActiveEditorContext editorContext(const PendingSelection& request, const std::optional<PointImage>& preSnapshot,
        const std::optional<PointImage>& windowBaseImage, bool isWindowCapture) const;
    void showEditor(const ActiveEditorContext& context);
    void completeImmediateAction(const PendingSelection& request, const std::optional<PointImage>& preSnapshot,
        const std::optional<PointImage>& windowBaseImage);
    void copyRecognizedTextToClipboard(const PointImage& image, const QRectF& anchorRect);

    // Window selection.
    std::optional<quint32> directWindowCaptureID(
        const PendingSelection& request, const std::optional<PointImage>& preSnapshot) const;
    WindowCapturePreparation::CaptureTask takeWindowCaptureTask(quint32 windowID, const PendingSelection& request);
    void startWindowCapture(
        quint32 windowID, const PendingSelection& request, const std::optional<PointImage>& preSnapshot);
    void finishWindowCapture(const std::optional<PointImage>& image, const QUuid& captureID, int generation);
    void finishInitialSelection(const PendingSelection& request, const std::optional<PointImage>& preSnapshot,
        const std::optional<PointImage>& directWindowImage);
    std::optional<QRectF> displayBounds(quint32 displayID) const;

    // Preset and suspended selections.
    void enterPresetSelection();
    void enterSuspendedSelection();
    std::optional<SuspendedEditDraft> makeSuspendedEditDraft() const;
    OverlayPanel* panelOn(const QScreen* screen) const;
    // An image's locked selection, centred on the screen's visible frame;
    // returns its view rectangle.
    static QRectF showImageSelection(SelectionView& view, QScreen* screen, QSizeF imageSize);

    // History switching.
    bool switchHistoryImage(int offset);
    void captureCurrentEditHistoryDraftIfNeeded();
    void captureCurrentHistoryEditorDraftIfNeeded();
    bool restoreCurrentEditHistoryDraft(int index);
    void clearHistoryBrowsing();

    OverlaySessionServices services_;
    const Kind kind_;
    Callbacks callbacks_;

    std::vector<QPointer<OverlayPanel>> windows_;
    std::map<quint32, QPointer<OverlayPanel>> preparedOverlayPanels_;
    CursorChipWindow* chipWindow_ = nullptr;
    MagnifierLensPanelWindow* magnifierLensPanel_ = nullptr;
    MagnifierLensPanelWindow::Format magnifierLensPanelFormat_ = MagnifierLensPanelWindow::Format::hex;
    std::unique_ptr<GlobalInputMonitor::Subscription> globalInputMonitor_;
    bool localMonitorsInstalled_ = false;
    std::map<quint32, QRectF> screenFramesByDisplayID_;
    std::unique_ptr<EditWindowControlling> editController_;
    QPointer<SelectionView> activeSelectionView_;
    QPointer<QScreen> activeScreen_;
    std::vector<HistoryEntry> historyEntries_;
    std::optional<int> historyEntryIndex_;
    std::map<QUrl, std::shared_ptr<const EditWindowRestorableState>> historyEditorDrafts_;
    std::optional<ActiveEditorContext> activeEditorContext_;
    std::optional<CurrentEditHistoryDraft> currentEditHistoryDraft_;
    WindowDetector windowDetector_;
    std::optional<CaptureTriggerContext> triggerContext_;
    std::map<quint32, PointImage> screenSnapshots_;
    std::map<quint32, QPointer<SelectionView>> selectionViewsByDisplayID_;
    std::set<quint32> expectedSnapshotDisplayIDs_;
    std::set<quint32> failedSnapshotDisplayIDs_;
    std::function<void()> snapshotCancellation_;
    std::unique_ptr<QTimer> snapshotDeadline_;
    std::optional<BackgroundTask<bool>> windowCaptureTask_;
    std::optional<PendingWindowCapture> pendingWindowCapture_;
    std::optional<DetectedWindow> prefetchedWindow_;
    std::optional<WindowCapturePreparation::CaptureTask> windowPrefetchTask_;
    bool snapshotCaptureFinished_ = false;
    bool pendingFocusSensitiveForegroundClaim_ = false;
    std::set<quint32> pendingFocusSensitiveSnapshotDisplayIDs_;
    bool pendingFocusSensitiveWindowEnumeration_ = false;
    std::unique_ptr<QTimer> windowEnumerationDeadline_;
    std::optional<PendingSelection> pendingSelection_;
    PostCaptureAction postCaptureAction_ = PostCaptureAction::edit;
    std::optional<PointImage> presetImage_;
    std::optional<PresetSource> presetSource_;
    std::optional<SuspendedEditDraft> suspendedDraft_;
    bool keepsEditorAcrossSpaces_ = false;
    bool presentationScheduled_ = false;
    int presentationGeneration_ = 0;
    bool sessionEnded_ = false;
    PresentationBlocker deferredPresentationBlocker_ = PresentationBlocker::none;
    QPointer<QWidget> blockingWindow_;
    bool firstFrameReported_ = false;
    std::optional<quint32> firstFrameTargetDisplayID_;
    bool cursorPopped_ = false;
    bool cursorWasPushed_ = false;
    // Chip or loupe, shown once every panel is on screen.
    PointerFeedback pendingPointerFeedback_ = PointerFeedback::none;
    QString pendingChipText_;
    std::set<const QWidget*> revealedPanels_;
    // Panels whose snapshot the window system draws, and how to stop it.
    std::map<const QWidget*, std::function<void()>> snapshotBackgrounds_;
    // An opened image or parked edit, entered once every panel is on screen.
    bool pendingFixedSelection_ = false;
    // Displays whose backdrop is awaited before their opaque panel maps.
    std::set<quint32> pendingBackdropDisplayIDs_;
    std::function<void()> backdropCancellation_;
    bool pendingFocusClaim_ = false;
    KeyboardFocusReturn focusReturn_;
    struct InputSignature {
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
        Qt::KeyboardModifiers modifiers;
        int keyOrButton = 0;
        bool operator==(const InputSignature&) const = default;
    };
    QPointer<QObject> lastInputReceiver_;
    InputSignature lastInputSignature_;
    std::vector<std::unique_ptr<EditWindowControlling>> retiredEditors_;
};
