/*
 * Shows one file of a list at a time in a floating window and keeps the picture in step with the
 * file on disk. Browsing, retry, reactivation and file changes lead to loadCurrentItem(), which
 * raises loadGeneration_, cancels the previous request and queues a task that resolves and decodes
 * the file. The result is posted back to applyResolution(), which fills the view and installs a
 * watcher. The watcher's events pass through a short timer to decideAfterSourceEvents(), which may
 * load again. Late results are recognised by a cancelled request, an old generation or isClosed_.
 * finish() ends the whole cycle once and for good.
 */
#include "History/Preview/QuickLook/HistoryFileQuickLookWindowController.h"

#include "History/Preview/QuickLook/HistoryFileQuickLookPanel.h"
#include "History/Store/HistoryImagePreview.h"
#include "History/Store/HistoryImagePreviewRequest.h"
#include "History/Store/HistoryOperationQueue.h"
#include "Platform/MainThread.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Not an owner. show() sets it, and finish() and the destructor clear it when it still points at
// them, so it does not outlast the controller.
HistoryFileQuickLookWindowController* currentController = nullptr;

// The bound handed to both loaders; applyResolution() then scales the result down to the window.
constexpr int previewPixelSize = 1200;
// Counted from the last event of a burst, because each event restarts the timer.
constexpr int reloadDelayMs = 150;

// What is compared to tell a written, replaced or deleted file from one whose attributes alone
// changed. The defaults stand for a missing file: -1 cannot be confused with an empty file, whose
// size is 0.
struct FileState {
    qint64 size = -1;
    qint64 modificationMs = 0;
};

// Reads the state afresh from the path. A 500-byte file that is deleted goes from a size of 500 to
// {-1, 0}, so deletion counts as a change like any other.
FileState stateOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return {};
    }
    return { info.size(), info.lastModified().toMSecsSinceEpoch() };
}

// What the preview shows of a file: a picture for images and videos, else
// the type's icon. Browsing on or closing stops the decode.
QImage previewImage(const QString& path, const HistoryImagePreviewRequest& request)
{
    // Holds the request by reference, so the request must outlive the decode; the queued task's
    // shared pointer sees to that.
    const HistoryImagePreview::CancelCheck cancelled = [&request] { return request.isCancelled(); };
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.name().startsWith(QLatin1String("image/"))) {
        return HistoryImagePreview::load(path, previewPixelSize, cancelled).image;
    }
    if (type.name().startsWith(QLatin1String("video/"))) {
        return HistoryImagePreview::loadVideoFrame(
            path, previewPixelSize, HistoryImagePreview::videoTimeLimit, cancelled)
            .image;
    }
    // A null image is a normal answer: applyResolution() then falls back to the type's icon.
    return {};
}

} // namespace

// Builds the hidden window; nothing is loaded before show(). The list must not be empty, since the
// clamp needs an upper bound of at least 0. An initial index of 7 in a list of 3 becomes 2.
HistoryFileQuickLookWindowController::HistoryFileQuickLookWindowController(
    std::vector<HistoryFileReferences::Reference> references, int initialIndex)
    : references_(std::move(references))
{
    Q_ASSERT(!references_.empty());
    currentIndex_ = std::clamp(initialIndex, 0, int(references_.size()) - 1);

    window_ = std::make_unique<HistoryFileQuickLookPanel>();
    window_->resize(760, 560);
    window_->setMinimumSize(420, 300);
    // A false answer sends the key on to the window's normal handling, which is also what happens
    // once the controller is gone.
    window_->onKeyDown = [self = QPointer<HistoryFileQuickLookWindowController>(this)](
                             QKeyEvent* event) { return self ? self->handleKey(event) : false; };
    // Covers a close that comes from the window manager. close() hides the window without a close
    // event, and finish() tolerates being reached both ways.
    connect(window_.get(), &HistoryFileQuickLookPanel::closing, this, [this] { finish(); });
    // A visible retry button means the source could not be resolved. The user may have put the
    // file back while in another window, so coming back tries again without a click.
    connect(window_.get(), &HistoryFileQuickLookPanel::becameKey, this, [this] {
        if (hasStartedLoading_ && !isClosed_ && !retryButton_->isHidden()) {
            loadCurrentItem();
        }
    });

    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(window_.get());
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 4, 8, 4);
    filenameContainer_ = new QWidget(bar);
    filenameContainer_->setFixedHeight(24);
    // In no layout: updateTitlebarLayout() sets its geometry by hand together with the container's
    // width.
    filenameLabel_ = new QLabel(filenameContainer_);
    // A file name may hold characters that look like markup; they are shown literally.
    filenameLabel_->setTextFormat(Qt::PlainText);
    QFont nameFont = filenameLabel_->font();
    nameFont.setPointSize(13);
    nameFont.setWeight(QFont::DemiBold);
    filenameLabel_->setFont(nameFont);
    barLayout->addWidget(filenameContainer_);
    barLayout->addStretch(1);

    titlebarHeader_ = new QWidget(bar);
    auto* header = new QHBoxLayout(titlebarHeader_);
    header->setContentsMargins(2, 0, 8, 0);
    header->setSpacing(6);
    positionLabel_ = new QLabel(titlebarHeader_);
    positionLabel_->setAlignment(Qt::AlignCenter);
    positionLabel_->setFixedWidth(38);
    header->addWidget(positionLabel_);
    const bool several = references_.size() > 1;
    // Captures by reference, which is fine because it is called just here in the constructor. The
    // buttons refuse the focus so that a click does not take the keyboard from the window, where
    // handleKey() gets the arrows and Space.
    const auto makeArrow = [&](QStyle::StandardPixmap icon, const QString& key) {
        auto* button = new QToolButton(titlebarHeader_);
        button->setIcon(window_->style()->standardIcon(icon));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(30, 24);
        button->setToolTip(Localizer::string(key));
        button->setAccessibleName(Localizer::string(key));
        button->setEnabled(several);
        button->setVisible(several);
        header->addWidget(button);
        return button;
    };
    previousButton_ = makeArrow(QStyle::SP_ArrowLeft, QStringLiteral("historyFilePreviewPrevious"));
    nextButton_ = makeArrow(QStyle::SP_ArrowRight, QStringLiteral("historyFilePreviewNext"));
    positionLabel_->setVisible(several);
    connect(previousButton_, &QToolButton::clicked, this, [this] { previousItem(); });
    connect(nextButton_, &QToolButton::clicked, this, [this] { nextItem(); });
    barLayout->addWidget(titlebarHeader_);
    layout->addWidget(bar);

    previewHost_ = new QWidget(window_.get());
    auto* hostLayout = new QVBoxLayout(previewHost_);
    hostLayout->setContentsMargins(24, 0, 24, 18);
    previewView_ = new QLabel(previewHost_);
    previewView_->setAlignment(Qt::AlignCenter);
    previewView_->setTextFormat(Qt::PlainText);
    previewView_->setWordWrap(true);
    // Overrides the label's own minimum, which for a pixmap is the pixmap's size and would keep
    // the window from being made smaller.
    previewView_->setMinimumSize(1, 1);
    previewView_->hide();
    hostLayout->addWidget(previewView_, 1);
    statusLabel_ = new QLabel(previewHost_);
    statusLabel_->setAlignment(Qt::AlignCenter);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setWordWrap(true);
    hostLayout->addStretch(1);
    hostLayout->addWidget(statusLabel_);
    retryButton_ = new QPushButton(Localizer::string(QStringLiteral("historyFilePreviewRetry")), previewHost_);
    retryButton_->setFocusPolicy(Qt::NoFocus);
    retryButton_->hide();
    hostLayout->addSpacing(14);
    hostLayout->addWidget(retryButton_, 0, Qt::AlignHCenter);
    hostLayout->addStretch(1);
    connect(retryButton_, &QPushButton::clicked, this, [this] { retryCurrentItem(); });
    layout->addWidget(previewHost_, 1);

    // One timer serves every load. Its timeout is connected anew for each event in
    // installSourceWatcher(), with the generation the event belongs to.
    reloadWorkItem_ = new QTimer(this);
    reloadWorkItem_->setSingleShot(true);
    reloadWorkItem_->setInterval(reloadDelayMs);

    // Resizes of the window have to reach updateTitlebarLayout(), as the name's width is not
    // managed by a layout.
    window_->installEventFilter(this);
    updateTitlebarLayout();
}

// Stops the work but does not go through finish(), so destroying a controller that is still open
// does not run onClose.
HistoryFileQuickLookWindowController::~HistoryFileQuickLookWindowController()
{
    if (sourceRequest_) {
        sourceRequest_->cancel();
    }
    stopSourceWatcher();
    if (currentController == this) {
        currentController = nullptr;
    }
}

HistoryFileQuickLookWindowController* HistoryFileQuickLookWindowController::current()
{
    return currentController;
}

HistoryFileQuickLookPanel* HistoryFileQuickLookWindowController::window() const
{
    return window_.get();
}

// Closes the window of another controller first, so that its onClose has run before this one
// becomes current. After finish() the controller loads nothing more, so a further preview needs a
// new controller.
void HistoryFileQuickLookWindowController::show(QScreen* screen)
{
    if (currentController && currentController != this) {
        currentController->close();
    }
    currentController = this;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        // Leaves 20 pixels free on each side: an available area of 1920 by 1080 gives the full 760
        // by 600, one of 700 by 500 gives 660 by 460.
        const QRect area = screen->availableGeometry().adjusted(20, 20, -20, -20);
        const QSize size(std::min(area.width(), 760), std::min(area.height(), 600));
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(area.center());
        window_->setGeometry(frame);
    }
    updateTitlebarLayout();
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Comes after the geometry is set, so that the picture is fitted to the size the window really
    // has.
    loadCurrentItem();
}

// Hiding sends no close event, so finish() has to be called here explicitly.
void HistoryFileQuickLookWindowController::close()
{
    finish();
    window_->hide();
}

// Runs its body once, however often and by whichever way it is reached: the keys, the window's
// closing signal or another controller's show().
void HistoryFileQuickLookWindowController::finish()
{
    if (isClosed_) {
        return;
    }
    // Set before anything else, so that a nested call returns at once.
    isClosed_ = true;
    // Makes results and timer decisions that are already on their way count as outdated.
    ++loadGeneration_;
    if (sourceRequest_) {
        sourceRequest_->cancel();
        sourceRequest_.reset();
    }
    reloadWorkItem_->stop();
    stopSourceWatcher();
    previewView_->clear();
    previewView_->hide();
    if (currentController == this) {
        currentController = nullptr;
    }
    // The callback is taken out before it is called, so it cannot run twice. It comes last, when
    // current() no longer returns this controller and the watcher and request are gone.
    if (auto callback = std::exchange(onClose, nullptr)) {
        callback();
    }
}

void HistoryFileQuickLookWindowController::previousItem()
{
    if (references_.size() < 2) {
        return;
    }
    // The size is added before the remainder because in C++ the remainder of a negative number is
    // negative. From index 0 of 3: (0 - 1 + 3) % 3 = 2, the last item.
    currentIndex_ = (currentIndex_ - 1 + int(references_.size())) % int(references_.size());
    loadCurrentItem();
}

void HistoryFileQuickLookWindowController::nextItem()
{
    if (references_.size() < 2) {
        return;
    }
    // Wraps at the end: from index 2 of 3, (2 + 1) % 3 = 0.
    currentIndex_ = (currentIndex_ + 1) % int(references_.size());
    loadCurrentItem();
}

void HistoryFileQuickLookWindowController::retryCurrentItem()
{
    loadCurrentItem();
}

// Called by the panel for each shortcut-override event, before the program's shortcuts. True means
// the key is used up.
bool HistoryFileQuickLookWindowController::handleKey(QKeyEvent* event)
{
    // Masks out the keypad flag, which some platforms set for arrow keys, so that those still
    // count as unmodified.
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers != Qt::NoModifier) {
        // Compares for Ctrl alone; Ctrl+Shift+W is passed on.
        if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_W) {
            close();
            return true;
        }
        return false;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Left:
        previousItem();
        return true;
    case Qt::Key_Right:
        nextItem();
        return true;
    default:
        return false;
    }
}

// An empty toolTipKey clears the tooltip, so that the hint of an earlier failure does not stay on
// the loading text.
void HistoryFileQuickLookWindowController::showStatus(const QString& key, const QString& toolTipKey)
{
    statusLabel_->setText(Localizer::string(key));
    statusLabel_->setToolTip(toolTipKey.isEmpty() ? QString() : Localizer::string(toolTipKey));
    statusLabel_->show();
}

// Discards everything that belongs to the previous load, shows the recorded name with a loading
// text, then resolves and decodes on the transfer queue. Has no effect after finish().
void HistoryFileQuickLookWindowController::loadCurrentItem()
{
    if (isClosed_) {
        return;
    }
    hasStartedLoading_ = true;
    // The task carries this number along; applyResolution() drops the result if a newer load has
    // raised the member since.
    const int generation = ++loadGeneration_;
    if (sourceRequest_) {
        sourceRequest_->cancel();
    }
    // The timer and the watcher go before the new load starts, otherwise a late event of the
    // previous file could cause a needless reload.
    reloadWorkItem_->stop();
    stopSourceWatcher();
    previewView_->clear();
    previewView_->hide();

    // The task below captures a copy of the entry, so it does not read references_ from the queue.
    const auto& reference = references_[size_t(currentIndex_)];
    setFilename(reference.name, reference.path);
    showStatus(QStringLiteral("historyFilePreviewLoading"), {});
    retryButton_->hide();

    auto request = std::make_shared<HistoryImagePreviewRequest>();
    sourceRequest_ = request;
    const MainThread::Delivery delivery(this);
    // Cancellation is checked before resolving, before decoding and on delivery, so a user
    // browsing quickly does not wait for files already left behind. Widgets are touched in the
    // posted part alone.
    HistoryFileReferences::transferQueue().add([this, delivery, request, reference, generation] {
        if (request->isCancelled()) {
            return;
        }
        const std::optional<QUrl> url = reference.resolve();
        if (request->isCancelled()) {
            return;
        }
        // Carried as a QImage, because a QPixmap belongs to the GUI thread.
        QImage image = url ? previewImage(url->toLocalFile(), *request) : QImage();
        delivery.post([this, request, url, generation, image] {
            if (request->isCancelled()) {
                return;
            }
            previewView_->setPixmap(QPixmap());
            if (url && !image.isNull()) {
                // The full decoded picture travels to applyResolution() in this property; the
                // label's pixmap is a scaled version made there.
                previewView_->setProperty("previewImage", image);
            } else {
                // Without this, applyResolution() would find the picture of the file shown before.
                previewView_->setProperty("previewImage", QVariant());
            }
            applyResolution(url, generation);
        });
    });
}

// Tells two failures apart: no URL means the source is gone and offers a retry, while a URL
// without a picture still shows the file's icon and details.
void HistoryFileQuickLookWindowController::applyResolution(std::optional<QUrl> url, int generation)
{
    if (isClosed_ || loadGeneration_ != generation) {
        return;
    }
    // The request has done its work; a later load or finish() then has nothing to cancel.
    sourceRequest_.reset();
    if (!url) {
        showStatus(
            QStringLiteral("historyPanelSourceUnavailable"), QStringLiteral("historyPanelSourceUnavailableHint"));
        retryButton_->show();
        return;
    }
    const QString path = url->toLocalFile();
    const QFileInfo info(path);
    // Replaces the recorded name by that of the file actually found, which may differ from it.
    setFilename(info.fileName(), path);
    installSourceWatcher(path, generation);

    const QImage image = previewView_->property("previewImage").value<QImage>();
    if (!image.isNull()) {
        // The 48 covers the two side margins of 24. Bounding by the image's own size prevents
        // enlargement: in a box of 712 by 524 a 1200 by 800 picture becomes 712 by 474, while one
        // of 300 by 200 keeps its size.
        const QSize box = previewHost_->size().isEmpty() ? QSize(712, 480) : previewHost_->size() - QSize(48, 36);
        previewView_->setPixmap(QPixmap::fromImage(
            image.scaled(box.boundedTo(image.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        // No picture: the type's icon and what the file is.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
        // Icon themes often lack an icon for the exact type, so the generic one of its family is
        // the fallback.
        QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        const QString details = info.fileName() + QLatin1Char('\n') + type.comment()
            + (info.isFile() ? QStringLiteral("  \u00B7  ") + QLocale::system().formattedDataSize(info.size())
                             : QString())
            + QLatin1Char('\n') + path;
        // The label holds either a pixmap or text. With an icon the details move to the tooltip;
        // without one they take its place.
        if (!icon.isNull()) {
            previewView_->setPixmap(icon.pixmap(128, 128));
            previewView_->setToolTip(details);
        } else {
            previewView_->setText(details);
        }
    }
    previewView_->show();
    statusLabel_->hide();
}

// Called twice in a successful load, first with the recorded name and then with the resolved one.
// The window title keeps the full name, and the counter starts at 1: index 0 of 3 reads "1 / 3".
void HistoryFileQuickLookWindowController::setFilename(const QString& name, const QString& path)
{
    fullName_ = name;
    filenameLabel_->setToolTip(path);
    positionLabel_->setText(QStringLiteral("%1 / %2").arg(currentIndex_ + 1).arg(references_.size()));
    window_->setWindowTitle(name);
    updateTitlebarLayout();
}

// Gives the name the width left beside the arrows and counter. Needed after each change of the
// name or of the window's width.
void HistoryFileQuickLookWindowController::updateTitlebarLayout()
{
    titlebarHeader_->adjustSize();
    const QSize hint = titlebarHeader_->sizeHint();
    const int headerWidth = int(std::ceil(double(hint.width())));
    // With a header of 120 pixels, a window of 760 leaves 472, cut to the maximum of 280, and one
    // of 420 leaves 132. The lower bound of 0 keeps a negative width from reaching the widgets.
    const int nameWidth = std::clamp(int(std::floor(window_->width() - 148.0 - headerWidth - 20.0)), 0, 280);
    // Below 48 pixels the name is dropped altogether instead of being shortened to almost nothing.
    filenameContainer_->setHidden(nameWidth < 48);
    filenameContainer_->setFixedWidth(nameWidth);
    filenameLabel_->setGeometry(0, 0, nameWidth, 24);
    // Elides from fullName_ and not from the label's present text, so that widening the window
    // brings the cut part back.
    filenameLabel_->setText(filenameLabel_->fontMetrics().elidedText(fullName_, Qt::ElideRight, nameWidth));
}

// Records the file's state as a baseline and reports later changes against it. The generation ties
// the events to the load that installed the watcher.
void HistoryFileQuickLookWindowController::installSourceWatcher(const QString& path, int generation)
{
    sourceWatcher_ = std::make_unique<QFileSystemWatcher>();
    // Where the path cannot be watched, the preview stays up and simply does not follow changes.
    if (!sourceWatcher_->addPath(path)) {
        sourceWatcher_.reset();
        return;
    }
    watchedPath_ = path;
    const FileState state = stateOf(path);
    watchedSize_ = state.size;
    watchedModification_ = state.modificationMs;
    // A folder is watched as a folder: its deletion and changes of its entries
    // arrive as directory events. Its renaming does not, so its parent is
    // watched too, for events that change what stands at the folder's path.
    const bool isFolder = QFileInfo(path).isDir();
    if (isFolder) {
        sourceWatcher_->addPath(QFileInfo(path).absolutePath());
    }
    // Sorts the events: one for the parent folder with the watched state unchanged concerns a
    // sibling and is dropped, while one for the watched path itself with the state unchanged is
    // taken as a change of attributes.
    const auto onEvent = [this, generation](const QString& changed) {
        if (isClosed_ || loadGeneration_ != generation) {
            return;
        }
        const FileState now = stateOf(watchedPath_);
        const bool ownChange = now.size != watchedSize_ || now.modificationMs != watchedModification_;
        if (changed != watchedPath_ && !ownChange) {
            return; // another entry of the parent folder
        }
        // The mark stays set until the decision, so an attribute event later in the same burst
        // cannot hide a content change.
        if (ownChange) {
            pendingContentEvent_ = true; // deleted, renamed or written
        }
        // A burst of events leads to one decision.
        reloadWorkItem_->disconnect();
        connect(reloadWorkItem_, &QTimer::timeout, this, [this, generation] { decideAfterSourceEvents(generation); });
        // Starting a running timer restarts it: events at 0, 100 and 180 ms give one decision at
        // 330 ms.
        reloadWorkItem_->start();
    };
    connect(sourceWatcher_.get(), &QFileSystemWatcher::fileChanged, this, onEvent);
    connect(sourceWatcher_.get(), &QFileSystemWatcher::directoryChanged, this, onEvent);
}

// Also forgets a pending change, which must not be charged to the next file. The timer is left
// alone; loadCurrentItem() and finish() stop it themselves.
void HistoryFileQuickLookWindowController::stopSourceWatcher()
{
    sourceWatcher_.reset();
    watchedPath_.clear();
    pendingContentEvent_ = false;
}

// Runs when a burst has settled. A content change reloads at once; otherwise the file is resolved
// again, on the queue as in a load, and reloaded if that fails.
void HistoryFileQuickLookWindowController::decideAfterSourceEvents(int generation)
{
    if (isClosed_ || loadGeneration_ != generation) {
        return;
    }
    const bool contentChanged = std::exchange(pendingContentEvent_, false);
    if (contentChanged) {
        loadCurrentItem();
        return;
    }
    // Only attributes changed: reload only when the file is no longer reachable.
    const auto reference = references_[size_t(currentIndex_)];
    const MainThread::Delivery delivery(this);
    HistoryFileReferences::transferQueue().add([this, delivery, reference, generation] {
        const bool reachable = reference.resolve().has_value();
        delivery.post([this, reachable, generation] {
            // Checked again on delivery, since the user may have browsed on or closed the window
            // while the file was being resolved.
            if (!isClosed_ && loadGeneration_ == generation && !reachable) {
                loadCurrentItem();
            }
        });
    });
}

bool HistoryFileQuickLookWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_.get() && event->type() == QEvent::Resize) {
        updateTitlebarLayout();
    }
    // The resize is observed and not consumed, so the window still handles it.
    return QObject::eventFilter(watched, event);
}

// Like the queries below, asks isHidden() and not isVisible(): the answer reflects what was set on
// the widget itself, even while the window is not on screen.
QString HistoryFileQuickLookWindowController::statusText() const
{
    return statusLabel_->isHidden() ? QString() : statusLabel_->text();
}

bool HistoryFileQuickLookWindowController::isRetryVisible() const
{
    return !retryButton_->isHidden();
}

bool HistoryFileQuickLookWindowController::isShowingFile() const
{
    return !previewView_->isHidden();
}

// The full name from the window title, not the shortened one in the label.
QString HistoryFileQuickLookWindowController::filenameText() const
{
    return window_->windowTitle();
}

QString HistoryFileQuickLookWindowController::positionText() const
{
    return positionLabel_->text();
}

bool HistoryFileQuickLookWindowController::arrowsVisible() const
{
    return !previousButton_->isHidden() && !nextButton_->isHidden() && !positionLabel_->isHidden();
}

bool HistoryFileQuickLookWindowController::filenameHidden() const
{
    return filenameContainer_->isHidden();
}
