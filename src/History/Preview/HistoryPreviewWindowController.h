/*
 * Runs one preview window over a fixed list of entries. A step to another entry goes through move,
 * which picks the index, gives the window its size and then loads the content. Decoded pictures,
 * the size of a recording and recognised text come back later from background tasks, so they are
 * checked against loadGeneration_ or currentIndex_ before they touch the views. Recognition puts
 * an overlay over the picture, and loading the next entry takes it away again.
 */
#pragma once

#include "History/Panel/HistoryPanelClock.h"
#include "History/Preview/HistoryPreviewActionButton.h"
#include "History/Preview/HistoryPreviewImage.h"
#include "History/Preview/HistoryPreviewServices.h"
#include "History/Store/HistoryEntry.h"
#include "Platform/BackgroundTask.h"
#include "Translation/RecognizedText.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HistoryPreviewContentView;
class HistoryPreviewFrameAnimation;
class HistoryPreviewImageView;
class HistoryPreviewPanel;
class HistoryPreviewTitleRow;
class HistoryPreviewTooltipController;
class HistoryPreviewVideoView;
class OCRPreviewView;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QMediaPlayer;
class QPlainTextEdit;
class QScreen;
class QStackedLayout;

// One history entry large, in a window of its own: an image (a GIF plays), a
// recording (it plays) or a text (editable in place). The arrow keys browse
// the entries of the same kind; single keys and the title-row buttons copy,
// edit, pin, upload, recognise, translate or show a QR code.
class HistoryPreviewWindowController final : public QObject {
    Q_OBJECT
public:
    // Recognition and GIF playback go by this kind, while loading and window sizing go by the
    // entry's own kind.type, so the two have to agree for the entries in the list.
    enum class ContentKind { image, video, text };

    HistoryPreviewWindowController(std::vector<HistoryEntry> entries, const HistoryEntry& initialEntry,
        std::function<void(const HistoryEntry&)> onEdit, HistoryPreviewServices services);
    // Has to be defined where the full types are known: several unique_ptr members hold classes
    // that are only declared here, and deleting those needs their definitions.
    ~HistoryPreviewWindowController() override;

    // Called once the window has closed.
    std::function<void()> onClose;

    void show(QScreen* screen = nullptr);
    // Closes unless a text being edited cannot be saved.
    void close();
    // Steps by delta entries, backwards when negative, and wraps round at both ends. Ignored while
    // a text is being edited.
    void move(int delta);
    bool handleKeyDown(QKeyEvent* event);

    void copyCurrent();
    void editCurrent();
    void pinCurrent();
    void uploadCurrent();
    void translateCurrent();
    void showQRCodeCurrent();
    void recognizeCurrent();
    bool saveCurrentText();
    // A lineCount of exactly 1 picks the single-line message; another number or nothing picks the
    // general one. Returns false, with no message, when there is no overlay or it copied nothing.
    bool copyRecognizedSelection(std::optional<int> lineCount);
    void refreshActionHoverState();

    // The pixel size of an image entry's file (0 x 0 when unreadable).
    static QSizeF imagePixelSize(const HistoryEntry& entry);

    // State for the owner and tests.
    HistoryPreviewPanel* window() const { return window_.get(); }
    ContentKind contentKind() const { return contentKind_; }
    int currentIndex() const { return currentIndex_; }
    // Not range-checked: entries_ must hold at least one entry. The reference is to the element in
    // entries_, so after move it still names the earlier entry.
    const HistoryEntry& currentEntry() const { return entries_[size_t(currentIndex_)]; }
    int loadGeneration() const { return loadGeneration_; }
    QString positionText() const;
    QString filenameText() const;
    bool isFilenameHidden() const;
    int filenameWidth() const;
    const std::vector<HistoryPreviewActionButton*>& actionButtons() const { return actionButtons_; }
    HistoryPreviewActionButton* editButton() const { return editButton_; }
    HistoryPreviewActionButton* ocrButton() const { return ocrButton_; }
    HistoryPreviewActionButton* uploadButton() const { return uploadButton_; }
    HistoryPreviewActionButton* qrCodeButton() const { return qrCodeButton_; }
    HistoryPreviewActionButton* hoveredActionButton() const { return hoveredActionButton_; }
    HistoryPreviewTooltipController& tooltip() const { return *tooltipController_; }
    HistoryPreviewImageView* imageView() const { return imageView_; }
    HistoryPreviewVideoView* videoView() const { return videoView_; }
    QPlainTextEdit* textView() const { return textView_; }
    QWidget* contentArea() const;
    OCRPreviewView* ocrPreviewView() const { return ocrPreviewView_; }
    QMediaPlayer* videoPlayer() const { return videoPlayer_.get(); }
    bool isEditingText() const { return isEditingText_; }
    bool isTextLoaded() const { return isTextLoaded_; }
    // Both the finish handler and resetTextRecognition empty ocrTask_, so a value here means that
    // a recognition is under way.
    bool isRecognizing() const { return ocrTask_.has_value(); }
    bool hasSheet() const;
    QMessageBox* sheet() const { return sheet_; }
    bool isKeyMonitorInstalled() const { return previewKeyMonitor_ != nullptr; }
    bool isHoverTracking() const { return actionHoverTimer_ != nullptr; }
    // Only a recording is sized in the background, because its track has to be read first; texts
    // and images get their frame within updateWindowFrame itself.
    bool hasPendingSizing() const { return windowSizingTask_.has_value(); }
    bool isAnimatingFrame() const;
    bool isClosed() const { return isClosed_; }

private:
    class KeyMonitor;

    void setupContent();
    void addActionButtons();
    void loadCurrentContent();
    void loadCurrentImage(int generation);
    void loadFullImage(int generation, const QString& path, bool gif, QSize displayPixels);
    void cancelImageLoading();
    // The device pixels the picture may fill in the window as sized now.
    QSize pictureAreaPixels() const;
    void loadCurrentVideo();
    void loadCurrentText(const QString& text);
    void stopVideoPlayback();
    void showOnly(QWidget* view);
    void setTitle(const QString& title);
    void updateTitlebarFilenameLayout();
    void updateWindowFrame(const HistoryEntry& entry, QScreen* screen, bool animated);
    void applyWindowFrame(const QSizeF& pixelSize, QScreen* screen, bool animated);
    void setWindowFrame(const QRectF& frame, bool animated);
    QScreen* screenFor(QScreen* preferred) const;
    void updateTextEditingControls();
    void updateOCRButton(bool isRecognizing);
    void resetTextRecognition();
    void applyRecognition(const OCRResult& result, const PointImage& image);
    void finishRecognitionWithToast(const QString& message);
    void restartGifAnimation();
    bool handleOverlayKey(QChar character);
    void showSaveFailure(const QString& reason);
    std::optional<PointImage> readCurrentImage() const;
    QScreen* actionScreen() const;
    bool windowShouldClose();
    void windowWillClose();
    void windowDidMoveOrResize();
    void releaseResources();
    void startPreviewKeyMonitoring();
    void startActionHoverTracking();
    void stopActionHoverTracking();
    void forgetHoveredButton();
    void showTipIfHovered(HistoryPreviewActionButton* button);
    void toast(const QString& key, double durationS) const;

    std::vector<HistoryEntry> entries_;
    std::function<void(const HistoryEntry&)> onEdit_;
    // The functions videoTrack, recognizeText, presentTextRecognition and toast may be empty.
    // Loading and recognition test them before use and skip that step when they are.
    HistoryPreviewServices services_;
    ContentKind contentKind_ = ContentKind::image;

    std::unique_ptr<HistoryPreviewPanel> window_;
    // Used without a null check once window_ is known to exist, so the two have to be present
    // together. Its target frame, not the window's momentary one, decides how large a picture is
    // decoded.
    std::unique_ptr<HistoryPreviewFrameAnimation> frameAnimation_;
    HistoryPreviewContentView* contentView_ = nullptr;
    QWidget* body_ = nullptr;
    QStackedLayout* bodyLayout_ = nullptr;
    // The three content views are kept from entry to entry; showOnly shows one and hides the
    // others, so each loader has to replace what its view held before.
    HistoryPreviewImageView* imageView_ = nullptr;
    HistoryPreviewVideoView* videoView_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    HistoryPreviewTitleRow* titleRow_ = nullptr;
    QWidget* titlebarFilenameContainer_ = nullptr;
    QLabel* titlebarFilenameLabel_ = nullptr;
    QString filename_;
    QLabel* titlebarPositionLabel_ = nullptr;
    QWidget* titlebarActionStack_ = nullptr;
    QHBoxLayout* actionStackLayout_ = nullptr;
    std::unique_ptr<HistoryPreviewTooltipController> tooltipController_;
    // Each of these four may be null, so loading and recognition test a button before they change
    // it.
    HistoryPreviewActionButton* editButton_ = nullptr;
    HistoryPreviewActionButton* ocrButton_ = nullptr;
    HistoryPreviewActionButton* uploadButton_ = nullptr;
    HistoryPreviewActionButton* qrCodeButton_ = nullptr;
    std::vector<HistoryPreviewActionButton*> actionButtons_;
    // Becomes null by itself when the button is deleted, so hover code cannot be left with a
    // dangling pointer.
    QPointer<HistoryPreviewActionButton> hoveredActionButton_;
    // Set only while the overlay covers the picture. That makes it the on/off state of recognition
    // too: recognizeCurrent removes the overlay when it finds one.
    OCRPreviewView* ocrPreviewView_ = nullptr;
    std::optional<BackgroundTask<OCRResult>> ocrTask_;
    bool isEditingText_ = false;
    bool isTextLoaded_ = false;
    std::unique_ptr<HistoryPanelClock::Timer> actionHoverTimer_;
    std::unique_ptr<KeyMonitor> previewKeyMonitor_;
    std::unique_ptr<QMediaPlayer> videoPlayer_;
    // The full decode. For a large picture it starts only when imagePreviewTask_ has finished.
    std::optional<BackgroundTask<HistoryPreviewImage>> imageTask_;
    std::optional<BackgroundTask<QImage>> imagePreviewTask_;
    std::optional<BackgroundTask<std::optional<VideoTrackInfo>>> windowSizingTask_;
    QPointer<QMessageBox> sheet_;
    // A screen can be disconnected while the window is open; the pointer then reads null and
    // screenFor has to choose another.
    QPointer<QScreen> placementScreen_;
    // Stays between 0 and entries_.size() - 1; move keeps it there with a modulo.
    int currentIndex_ = 0;
    // Goes up by one with each loadCurrentContent. Work that captured an older number knows from
    // it that its entry is no longer on show.
    int loadGeneration_ = 0;
    bool isClosed_ = false;
};
