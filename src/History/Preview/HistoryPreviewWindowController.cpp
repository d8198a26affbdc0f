/*
 * Builds the preview window for a list of history entries and runs it from showing to closing. The
 * constructor settles the content kind and the starting entry and builds the widgets; show() then
 * places the window, starts key and hover tracking and loads the content. Key presses reach
 * handleKeyDown through the program-wide monitor or the window's own hook. Closing passes through
 * windowShouldClose, which saves a running edit and can refuse, and then windowWillClose, which
 * releases everything once and reports to onClose. A closed controller cannot be shown again.
 */
#include "History/Preview/HistoryPreviewWindowController.h"

#include "History/Preview/HistoryPreviewActionButton.h"
#include "History/Preview/HistoryPreviewContentView.h"
#include "History/Preview/HistoryPreviewFrameAnimation.h"
#include "History/Preview/HistoryPreviewImageView.h"
#include "History/Preview/HistoryPreviewPanel.h"
#include "History/Preview/HistoryPreviewSecondaryLabel.h"
#include "History/Preview/HistoryPreviewTitleRow.h"
#include "History/Preview/HistoryPreviewTooltipController.h"
#include "History/Preview/HistoryPreviewVideoView.h"
#include "History/Preview/HistoryPreviewWindowing.h"
#include "Translation/Panel/OCRPreviewView.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QFontDatabase>
#include <QScreen>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The file-name room leaves this much for the window's own controls on the left.
constexpr int titlebarLeadingAllowance = 148;
constexpr int filenameMaximumWidth = 280;
// With less room than this the name is hidden altogether instead of being cut to a few letters.
constexpr int filenameMinimumWidth = 48;

// Takes the width the window leaves the file name and never asks for more:
// a long name must not keep the window from shrinking to a small picture.
class FilenameContainer final : public QWidget {
public:
    using QWidget::QWidget;
    // The maximum width is the room updateTitlebarFilenameLayout worked out, so the hint asks for
    // exactly that.
    QSize sizeHint() const override { return { maximumWidth(), height() }; }
    QSize minimumSizeHint() const override { return { 0, height() }; }
};

} // namespace

// Sees every key press of the program before its widgets do and hands those
// meant for the preview window to the controller.
class HistoryPreviewWindowController::KeyMonitor final : public QObject {
public:
    explicit KeyMonitor(HistoryPreviewWindowController* controller)
        : controller_(controller)
    {
        qApp->installEventFilter(this);
    }
    ~KeyMonitor() override { qApp->removeEventFilter(this); }

protected:
    // Returning true swallows the key before the focused widget, such as the text view, can act on
    // it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt delivers a press to the native window object first and then to a widget; counting
        // only widgets keeps one press from being handled twice.
        if (event->type() != QEvent::KeyPress || !controller_ || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        // Other windows of the program, the save alert among them, keep their keys.
        if (widget->window() != controller_->window_.get()) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        // The window's own key equivalents go first; handleKeyDown sees only what they leave.
        return controller_->window_->performKeyEquivalent(key) || controller_->handleKeyDown(key);
    }

private:
    QPointer<HistoryPreviewWindowController> controller_;
};

HistoryPreviewWindowController::HistoryPreviewWindowController(std::vector<HistoryEntry> entries,
    const HistoryEntry& initialEntry, std::function<void(const HistoryEntry&)> onEdit, HistoryPreviewServices services)
    : entries_(std::move(entries))
    , onEdit_(std::move(onEdit))
    , services_(std::move(services))
    , tooltipController_(std::make_unique<HistoryPreviewTooltipController>())
{
    using Type = HistoryEntryKind::Type;
    // Fixed for the controller's lifetime here, and setupContent picks the buttons by it. Whatever
    // is neither text nor video is treated as an image.
    contentKind_ = initialEntry.kind.type == Type::text ? ContentKind::text
        : initialEntry.kind.type == Type::video         ? ContentKind::video
                                                        : ContentKind::image;
    // Paths are compared with their dot segments resolved, so /a/./b.png matches /a/b.png. If none
    // matches, currentIndex_ keeps its initial value.
    const QUrl start = initialEntry.fileURL.adjusted(QUrl::NormalizePathSegments);
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].fileURL.adjusted(QUrl::NormalizePathSegments) == start) {
            currentIndex_ = int(i);
            break;
        }
    }
    if (entries_.empty()) {
        // Nothing to browse: the starting entry alone.
        entries_.push_back(initialEntry);
    }

    window_ = std::make_unique<HistoryPreviewPanel>();
    // The title row's height is added on top, leaving 640 by 480 for the content.
    window_->resize(640, 480 + HistoryPreviewTitleRow::height);
    frameAnimation_ = std::make_unique<HistoryPreviewFrameAnimation>(window_.get(), services_.clock);
    // The window's hooks hold a guarded pointer: with the controller gone, keys count as unhandled
    // and closing is allowed.
    QPointer<HistoryPreviewWindowController> self(this);
    window_->onKeyDown = [self](QKeyEvent* event) { return self ? self->handleKeyDown(event) : false; };
    window_->shouldClose = [self] { return self ? self->windowShouldClose() : true; };
    window_->willClose = [self] {
        if (self) {
            self->windowWillClose();
        }
    };
    window_->didMove = [self] {
        if (self) {
            self->windowDidMoveOrResize();
        }
    };
    window_->didResize = window_->didMove;
    setupContent();
}

// Frees the resources and unhooks the window before the members go, so that destroying the window
// cannot call back into a half-destroyed controller. onClose is not called from here.
HistoryPreviewWindowController::~HistoryPreviewWindowController()
{
    releaseResources();
    if (window_) {
        window_->onKeyDown = nullptr;
        window_->shouldClose = nullptr;
        window_->willClose = nullptr;
        window_->didMove = nullptr;
        window_->didResize = nullptr;
    }
}

// Stacks the title row above the body. The name's width is worked out last, because it depends on
// how wide the finished row of buttons is.
void HistoryPreviewWindowController::setupContent()
{
    auto* outer = new QVBoxLayout(window_.get());
    outer->setContentsMargins(0, 0, 0, 0);
    contentView_ = new HistoryPreviewContentView(window_.get());
    outer->addWidget(contentView_);
    auto* column = new QVBoxLayout(contentView_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    titleRow_ = new HistoryPreviewTitleRow(contentView_);
    auto* closeButton = new QToolButton(titleRow_);
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setAutoRaise(true);
    // Clicking the button must not take the focus from the content.
    closeButton->setFocusPolicy(Qt::NoFocus);
    closeButton->setFixedSize(24, 24);
    // Closes by way of the window, so a running edit is saved first or stops the closing.
    connect(closeButton, &QToolButton::clicked, this, [this] { window_->close(); });
    titleRow_->leading()->addWidget(closeButton);
    titleRow_->leading()->addSpacing(8);
    titlebarFilenameContainer_ = new FilenameContainer(titleRow_);
    titlebarFilenameContainer_->setFixedHeight(24);
    titlebarFilenameLabel_ = new QLabel(titlebarFilenameContainer_);
    titlebarFilenameLabel_->setTextFormat(Qt::PlainText);
    QFont nameFont = titlebarFilenameLabel_->font();
    nameFont.setPointSizeF(13);
    nameFont.setWeight(QFont::DemiBold);
    titlebarFilenameLabel_->setFont(nameFont);
    auto* nameLayout = new QHBoxLayout(titlebarFilenameContainer_);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->addWidget(titlebarFilenameLabel_);
    titleRow_->leading()->addWidget(titlebarFilenameContainer_);

    titlebarActionStack_ = new QWidget(titleRow_);
    actionStackLayout_ = new QHBoxLayout(titlebarActionStack_);
    actionStackLayout_->setContentsMargins(2, 0, 8, 0);
    actionStackLayout_->setSpacing(6);
    titlebarPositionLabel_ = new HistoryPreviewSecondaryLabel(titlebarActionStack_);
    titlebarPositionLabel_->setTextFormat(Qt::PlainText);
    titlebarPositionLabel_->setAlignment(Qt::AlignCenter);
    // At least 38 points, wider where the font needs it for "n / m".
    titlebarPositionLabel_->setMinimumWidth(38);
    QFont positionFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    positionFont.setPointSizeF(11);
    positionFont.setWeight(QFont::Medium);
    titlebarPositionLabel_->setFont(positionFont);
    actionStackLayout_->addWidget(titlebarPositionLabel_);
    addActionButtons();
    titleRow_->trailing()->addWidget(titlebarActionStack_);
    column->addWidget(titleRow_);

    body_ = new QWidget(contentView_);
    bodyLayout_ = new QStackedLayout(body_);
    // In this mode the layout does not hide the views below the current one, so each has to be
    // hidden or shown by hand, starting with the loop below.
    bodyLayout_->setStackingMode(QStackedLayout::StackAll);
    imageView_ = new HistoryPreviewImageView(body_);
    videoView_ = new HistoryPreviewVideoView(body_);
    textView_ = new QPlainTextEdit(body_);
    textView_->setReadOnly(true);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The document adds its own 4 points to the padding.
    textView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; padding: 16px 20px; }"));
    textView_->viewport()->setAutoFillBackground(false);
    QFont textFont = textView_->font();
    textFont.setPointSizeF(16);
    textView_->setFont(textFont);
    for (QWidget* view :
        { static_cast<QWidget*>(imageView_), static_cast<QWidget*>(videoView_), static_cast<QWidget*>(textView_) }) {
        bodyLayout_->addWidget(view);
        view->hide();
    }
    // The stretch gives the body all the height the title row leaves.
    column->addWidget(body_, 1);
    updateTitlebarFilenameLayout();
}

void HistoryPreviewWindowController::show(QScreen* screen)
{
    if (!window_ || isClosed_) {
        return;
    }
    // Kept for actionScreen(), which needs a screen even when the window is hidden.
    placementScreen_ = screenFor(screen);
    // The frame is set before the window shows, so that it appears in its final place.
    updateWindowFrame(currentEntry(), placementScreen_, false);
    HistoryPreviewWindowing::showActivated(window_.get());
    // A text or video view takes the focus itself; for an image the window does.
    QWidget* first = contentKind_ == ContentKind::text ? static_cast<QWidget*>(textView_)
        : contentKind_ == ContentKind::video           ? static_cast<QWidget*>(videoView_)
                                                       : static_cast<QWidget*>(window_.get());
    first->setFocus(Qt::ActiveWindowFocusReason);
    startPreviewKeyMonitoring();
    startActionHoverTracking();
    loadCurrentContent();
}

// Goes from the caller's choice to the visible window's screen, the primary screen and the first
// one listed. Callers must expect null when there are no screens.
QScreen* HistoryPreviewWindowController::screenFor(QScreen* preferred) const
{
    if (preferred) {
        return preferred;
    }
    if (window_ && window_->isVisible() && window_->screen()) {
        return window_->screen();
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        return primary;
    }
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.front();
}

// Used by the commands that end the preview. An edit that cannot be saved, or an alert still open,
// cancels the closing. After a successful save isEditingText_ is false, so windowShouldClose
// agrees at once and nothing is saved twice.
void HistoryPreviewWindowController::close()
{
    if (isClosed_ || !window_) {
        return;
    }
    if (isEditingText_ && (hasSheet() || !saveCurrentText())) {
        return;
    }
    // A window that is not showing is not asked to close; the cleanup runs directly, so onClose is
    // still called.
    if (window_->isVisible()) {
        window_->close();
    } else {
        windowWillClose();
    }
}

bool HistoryPreviewWindowController::hasSheet() const
{
    return sheet_ && sheet_->isVisible();
}

bool HistoryPreviewWindowController::windowShouldClose()
{
    if (!isEditingText_) {
        return true;
    }
    // The alert of an earlier failed save is still up; trying again would stack a second one on
    // it.
    if (hasSheet()) {
        return false;
    }
    return saveCurrentText();
}

// The flag is set before anything else, so a close() made during the cleanup or from onClose
// returns at once. onClose comes last, when the resources are already released.
void HistoryPreviewWindowController::windowWillClose()
{
    if (isClosed_) {
        return;
    }
    isClosed_ = true;
    releaseResources();
    if (onClose) {
        onClose();
    }
}

// Runs when the window closes and again from the destructor, so each step has to bear being
// repeated.
void HistoryPreviewWindowController::releaseResources()
{
    resetTextRecognition();
    // A sizing task still pending must not change the window's frame after closing.
    if (windowSizingTask_) {
        windowSizingTask_->cancel();
        windowSizingTask_.reset();
    }
    if (frameAnimation_) {
        frameAnimation_->stop();
    }
    cancelImageLoading();
    stopVideoPlayback();
    previewKeyMonitor_.reset();
    stopActionHoverTracking();
    if (tooltipController_) {
        tooltipController_->hide();
    }
    if (window_) {
        window_->onKeyDown = nullptr;
    }
}

// The buttons have moved away from where the tip was placed, so it is dropped; the next tick shows
// it again if the pointer is still on a button.
void HistoryPreviewWindowController::windowDidMoveOrResize()
{
    forgetHoveredButton();
    if (contentKind_ == ContentKind::text && textView_) {
        // The horizontal scroll bar is switched off, so a sideways shift left by the resize would
        // have no bar to undo it.
        textView_->horizontalScrollBar()->setValue(0);
    }
    updateTitlebarFilenameLayout();
}

void HistoryPreviewWindowController::startPreviewKeyMonitoring()
{
    if (!previewKeyMonitor_) {
        previewKeyMonitor_ = std::make_unique<KeyMonitor>(this);
    }
}

bool HistoryPreviewWindowController::isAnimatingFrame() const
{
    return frameAnimation_ && frameAnimation_->isRunning();
}

QWidget* HistoryPreviewWindowController::contentArea() const
{
    return body_;
}

QString HistoryPreviewWindowController::positionText() const
{
    return titlebarPositionLabel_->text();
}

// The full name, not the shortened one in the label.
QString HistoryPreviewWindowController::filenameText() const
{
    return filename_;
}

bool HistoryPreviewWindowController::isFilenameHidden() const
{
    return titlebarFilenameContainer_->isHidden();
}

// The room granted to the name, which can be more than its text fills.
int HistoryPreviewWindowController::filenameWidth() const
{
    return titlebarFilenameContainer_->maximumWidth();
}

// The whole title is kept in filename_, so each later resize shortens it afresh and a wider window
// brings letters back.
void HistoryPreviewWindowController::setTitle(const QString& title)
{
    filename_ = title;
    window_->setWindowTitle(title);
    titlebarFilenameLabel_->setToolTip(title.toHtmlEscaped());
    updateTitlebarFilenameLayout();
}

void HistoryPreviewWindowController::updateTitlebarFilenameLayout()
{
    if (!window_) {
        return;
    }
    const int stackWidth = titlebarActionStack_->sizeHint().width();
    // With a button row 200 wide, a 640 window gives 640 - 148 - 200 - 20 = 272, which is shown. A
    // 400 window gives 32, below 48, so the name is hidden. Negative results become 0.
    const int width = std::clamp(
        int(std::floor(window_->width() - titlebarLeadingAllowance - stackWidth - 20)), 0, filenameMaximumWidth);
    titlebarFilenameContainer_->setHidden(width < filenameMinimumWidth);
    titlebarFilenameContainer_->setMaximumWidth(width);
    titlebarFilenameLabel_->setText(titlebarFilenameLabel_->fontMetrics().elidedText(filename_, Qt::ElideRight, width));
}

// Takes a localization key, not finished text; without a toast hook the message is dropped.
void HistoryPreviewWindowController::toast(const QString& key, double durationS) const
{
    if (services_.toast) {
        services_.toast(Localizer::string(key), durationS);
    }
}
