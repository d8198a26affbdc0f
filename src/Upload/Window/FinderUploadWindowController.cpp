/*
 * Runs the file upload window: a list of items, a row for each at the same index, and batches that
 * upload the ticked files one after another. uploadClicked collects a batch and fetches the
 * provider, upload and uploadRead handle one file and move on to the next index, and
 * finishUploadBatch shows the failures or copies the links and closes. isUploading_ spans the
 * whole run and blocks closing and a second start. Items are changed first; reload and
 * refreshControls then bring the widgets in line.
 */
#include "Upload/Window/FinderUploadWindowController.h"

#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/BackgroundDelivery.h"
#include "UI/AdaptiveChrome.h"
#include "UI/AdaptiveChromeSurfaceView.h"
#include "UI/ChromeText.h"
#include "UI/AdaptiveSeparatorView.h"
#include "UI/BusySpinner.h"
#include "Upload/Window/FinderUploadFileRowView.h"
#include "Upload/Window/FinderUploadItem.h"
#include "Upload/Window/FinderUploadWindow.h"
#include "Upload/ProviderConfigStore.h"
#include "Upload/Window/UploadManager.h"
#include "Upload/UploaderProtocol.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double completedToastS = 2.5;
const QColor systemRed(255, 69, 58);

QString text(const char* key)
{
    return Localizer::string(QString::fromLatin1(key));
}

// The window keeps the dark appearance whatever the desktop's theme.
QPalette darkPalette()
{
    QPalette palette;
    const QColor background
        = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::panelBackground, AdaptiveChrome::Appearance::dark);
    const QColor label = AdaptiveChrome::labelColor(AdaptiveChrome::Appearance::dark);
    palette.setColor(QPalette::Window, background.toRgb());
    palette.setColor(QPalette::Base, QColor(30, 31, 34));
    palette.setColor(QPalette::AlternateBase, QColor(38, 39, 43));
    palette.setColor(QPalette::Button, QColor(58, 59, 64));
    palette.setColor(QPalette::WindowText, label);
    palette.setColor(QPalette::Text, label);
    palette.setColor(QPalette::ButtonText, label);
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Setting a colour without a group writes the disabled group as well, so these entries have to
    // come after the general ones.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 70));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 70));
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(58, 59, 64, 120));
    return palette;
}

// Mixes channel by channel, where 0 gives the first colour and 1 the second, and makes the result
// opaque. At 0.25, a channel going from 1.0 to 0.2 ends at 0.8.
QColor blend(const QColor& from, const QColor& to, double fraction)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * fraction),
        float(from.greenF() + (to.greenF() - from.greenF()) * fraction),
        float(from.blueF() + (to.blueF() - from.blueF()) * fraction), 1.0f);
}

} // namespace

FinderUploadWindowController::FinderUploadWindowController(
    const QStringList& paths, std::function<void()> onClose, UploadEnvironment environment)
    : onClose_(std::move(onClose))
    , environment_(std::move(environment))
    , window_(std::make_unique<FinderUploadWindow>())
{
    // The items must exist before buildContentView, which makes a row for each. No method here
    // adds or removes items later, so bare pointers to them hold for as long as the controller
    // lives.
    for (const QString& path : paths) {
        items_.push_back(std::make_unique<FinderUploadItem>(path));
    }
    window_->setWindowTitle(text("finderUploadDialogTitle"));
    window_->setPalette(darkPalette());
    window_->setAutoFillBackground(true);
    window_->setFixedSize(560, 520);
    // A running batch keeps the window open, so finishUploadBatch has to clear the flag before it
    // calls close.
    window_->shouldClose = [this] { return !isUploading_; };
    window_->willClose = [this] {
        // After the close event: the owner may delete this controller.
        QTimer::singleShot(0, this, [this] {
            // A copy: the owner may delete this controller from inside.
            if (const auto handler = onClose_) {
                handler();
            }
        });
    };
    // Return and the keypad's Enter both start the upload. Asking the button first makes them do
    // nothing while no file is ticked or a batch is running.
    for (const QKeySequence& key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) }) {
        auto* start = new QShortcut(key, window_.get());
        connect(start, &QShortcut::activated, this, [this] {
            if (uploadButton_->isEnabled()) {
                uploadClicked();
            }
        });
    }
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildContentView());
    // Rows and controls exist from here on. They are filled before the decoding starts, so the
    // list shows type icons in the meantime.
    reloadAll();
    refreshControls();
    loadThumbnails(paths);
}

void FinderUploadWindowController::loadThumbnails(const QStringList& paths)
{
    // Outside files: decoded off the main thread, shown as they come.
    using Thumbnails = std::vector<QImage>;
    BackgroundDelivery::run<Thumbnails>(
        this,
        [paths] {
            Thumbnails thumbnails;
            for (const QString& path : paths) {
                // Null results are kept too, so that a thumbnail has the same index as its item.
                // The pictures are handed over together, after the last file is decoded.
                thumbnails.push_back(FinderUploadItem::decodedThumbnail(path));
            }
            return thumbnails;
        },
        [this](const Thumbnails& thumbnails) {
            for (size_t index = 0; index < thumbnails.size() && index < items_.size(); ++index) {
                // A file without a decodable picture keeps its type icon.
                if (!thumbnails[index].isNull()) {
                    items_[index]->setThumbnail(thumbnails[index]);
                    reload(*items_[index]);
                }
            }
            // Set even when not one file gave a picture: it marks the end of the loading, not its
            // success.
            thumbnailsLoaded_ = true;
        });
}

// Deleting the items and the window needs their complete types, which this file includes.
FinderUploadWindowController::~FinderUploadWindowController() = default;

void FinderUploadWindowController::show()
{
    // Also runs for a window that is already open, which is centred again on the primary screen's
    // free area before it comes forward.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = screen->availableGeometry();
        window_->move(frame.center() - QPoint(window_->width() / 2, window_->height() / 2));
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QWidget* FinderUploadWindowController::buildContentView()
{
    auto* root = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::panel, 0, 0);
    auto* stack = new QVBoxLayout(root);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(12);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* heading = new QLabel(text("finderUploadDialogHeading"));
    heading->setFont(ChromeText::systemFont(20, QFont::DemiBold));
    summaryLabel_ = new QLabel;
    summaryLabel_->setFont(ChromeText::systemFont(12, QFont::Normal));
    summaryLabel_->setTextFormat(Qt::PlainText);
    QPalette secondary = summaryLabel_->palette();
    QColor dimmed = AdaptiveChrome::labelColor(AdaptiveChrome::Appearance::dark);
    dimmed.setAlphaF(0.55f);
    secondary.setColor(QPalette::WindowText, dimmed);
    summaryLabel_->setPalette(secondary);
    header->addWidget(heading);
    header->addWidget(summaryLabel_);
    stack->addLayout(header);

    auto* listCard = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::card, 10, 1);
    listCard->setMinimumHeight(250);
    auto* cardLayout = new QVBoxLayout(listCard);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport, so a long name is elided instead of making the
    // list scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card draws the background and its border; the list only its rows.
    QPalette clear = scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll->setPalette(clear);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    // reload finds a row by the index of its item, so rows_ must stay in the order of items_.
    for (size_t i = 0; i < items_.size(); ++i) {
        auto* row = new FinderUploadFileRowView;
        rows_.push_back(row);
        rows->addWidget(row);
    }
    // Takes up the spare height, so that a short list stays at the top of the card.
    rows->addStretch(1);
    scroll->setWidget(list);
    cardLayout->addWidget(scroll);
    stack->addWidget(listCard, 1);

    stack->addWidget(buildErrorContainer());
    auto* separator = new AdaptiveSeparatorView(QRect());
    separator->setFixedHeight(1);
    stack->addWidget(separator);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    selectAllButton_ = new QCheckBox(text("finderUploadSelectAll"));
    // The third state is meant for a partly ticked list, but a click steps through it as well.
    // selectAllChanged therefore ignores the state a click leaves behind and decides from the
    // items.
    selectAllButton_->setTristate(true);
    connect(selectAllButton_, &QCheckBox::clicked, this, &FinderUploadWindowController::selectAllChanged);
    uploadButton_ = new QPushButton;
    uploadButton_->setMinimumSize(176, 32);
    uploadButton_->setDefault(true);
    uploadButton_->setAutoDefault(true);
    uploadButton_->setFont(ChromeText::systemFont(13, QFont::Medium));
    QPalette accent = uploadButton_->palette();
    accent.setColor(QPalette::Button, QColor(10, 132, 255));
    accent.setColor(QPalette::ButtonText, Qt::white);
    uploadButton_->setPalette(accent);
    connect(uploadButton_, &QPushButton::clicked, this, &FinderUploadWindowController::uploadClicked);
    // The spinner is a child of the button outside any layout, so it is placed by hand: 12 from
    // the left and centred in the button's minimum height of 32.
    uploadSpinner_ = new BusySpinner(uploadButton_);
    uploadSpinner_->move(12, (32 - uploadSpinner_->height()) / 2);
    footer->addWidget(selectAllButton_);
    footer->addStretch(1);
    footer->addWidget(uploadButton_);
    stack->addLayout(footer);
    return root;
}

QWidget* FinderUploadWindowController::buildErrorContainer()
{
    errorContainer_ = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::card, 9, 1);
    errorContainer_->setFixedHeight(104);
    // A hidden widget takes no room in the layout, so the list has the full height until showLog
    // shows the card.
    errorContainer_->hide();
    auto* layout = new QVBoxLayout(errorContainer_);
    layout->setContentsMargins(12, 9, 12, 8);
    layout->setSpacing(4);
    errorTitleLabel_ = new QLabel(text("finderUploadErrorLogTitle"));
    errorTitleLabel_->setFont(ChromeText::systemFont(11, QFont::DemiBold));
    QPalette red = errorTitleLabel_->palette();
    red.setColor(QPalette::WindowText, systemRed);
    errorTitleLabel_->setPalette(red);
    errorTextView_ = new QPlainTextEdit;
    errorTextView_->setReadOnly(true);
    errorTextView_->setFrameShape(QFrame::NoFrame);
    // Together with the transparent Base colour below, this lets the card's own background show
    // behind the log.
    errorTextView_->viewport()->setAutoFillBackground(false);
    errorTextView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    errorTextView_->setFont(mono);
    errorTextView_->document()->setDocumentMargin(2);
    QPalette log = errorTextView_->palette();
    log.setColor(QPalette::Text, blend(systemRed, AdaptiveChrome::labelColor(AdaptiveChrome::Appearance::dark), 0.25));
    log.setColor(QPalette::Base, Qt::transparent);
    errorTextView_->setPalette(log);
    layout->addWidget(errorTitleLabel_);
    layout->addWidget(errorTextView_, 1);
    return errorContainer_;
}

// Derives the summary, the select-all box and the upload button from the items, so it has to run
// after each change of a tick. Uploaded files are left out of both counts: with five files, two
// uploaded and two of the others ticked, selectable is 3 and ticked is 2, and the box is partially
// checked.
void FinderUploadWindowController::refreshControls()
{
    int selectable = 0;
    int ticked = 0;
    for (const auto& item : items_) {
        if (!item->hasSucceeded()) {
            ++selectable;
            ticked += item->isSelected ? 1 : 0;
        }
    }
    // Asked anew at each refresh, so a change of the default provider shows up the next time the
    // controls are refreshed.
    const auto kind = ProviderConfigStore::defaultUploadProviderKind();
    const QString provider = kind ? UploadProviderKinds::displayName(*kind) : text("uploadDefaultNone");
    summaryLabel_->setText(text("finderUploadSummary").arg(ticked).arg(provider));
    // With nothing left to select, the box shows as checked instead of empty.
    if (selectable == 0 || ticked == selectable) {
        selectAllButton_->setCheckState(Qt::Checked);
    } else {
        selectAllButton_->setCheckState(ticked > 0 ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    // During a batch the button's text is the progress that upload writes, and the button must
    // stay disabled.
    if (isUploading_) {
        return;
    }
    uploadButton_->setText(text(hasAttemptedUpload_ ? "finderUploadRetryAction" : "finderUploadAction").arg(ticked));
    uploadButton_->setEnabled(ticked > 0);
}

// Fills the row of the item from its present state and locks its check box while a batch runs. An
// item that is not in the list is ignored.
void FinderUploadWindowController::reload(const FinderUploadItem& item)
{
    const auto found
        = std::find_if(items_.begin(), items_.end(), [&](const auto& each) { return each.get() == &item; });
    if (found == items_.end()) {
        return;
    }
    FinderUploadItem* target = found->get();
    // The row stores the callback, so it holds a guarded pointer instead of a bare this. Once that
    // check passes, target is valid too, because the controller owns the item.
    const QPointer<FinderUploadWindowController> self = this;
    rows_.at(size_t(found - items_.begin()))->configure(*target, !isUploading_, [self, target](bool selected) {
        if (!self) {
            return;
        }
        target->isSelected = selected;
        self->refreshControls();
        // The tick also decides whether the name and the thumbnail are dimmed, so the row itself
        // needs filling again.
        self->reload(*target);
    });
}

void FinderUploadWindowController::reloadAll()
{
    for (const auto& item : items_) {
        reload(*item);
    }
}

// Replaces any earlier log. The card then stays until the next batch has its provider and hides
// it.
void FinderUploadWindowController::showLog(const QString& log)
{
    errorTextView_->setPlainText(log);
    errorContainer_->show();
}

// Ticks every file still to be uploaded, or unticks them all when each one is ticked already. With
// two of three ticked, the first click ticks the third and the next one clears all three.
void FinderUploadWindowController::selectAllChanged()
{
    if (isUploading_) {
        // The click has already changed the box, so its state is derived from the items again.
        refreshControls();
        return;
    }
    const bool allTicked = std::all_of(
        items_.begin(), items_.end(), [](const auto& item) { return item->hasSucceeded() || item->isSelected; });
    for (const auto& item : items_) {
        if (!item->hasSucceeded()) {
            item->isSelected = !allTicked;
        }
    }
    reloadAll();
    refreshControls();
}

// Collects the ticked files into a batch and starts it once the provider's configuration has
// arrived. Uploaded files are unticked and failed ones stay ticked, so the same button serves as
// the retry.
void FinderUploadWindowController::uploadClicked()
{
    if (isUploading_) {
        return;
    }
    // Shared because the batch outlives this call: each asynchronous step holds a reference until
    // the last file is done.
    auto batch = std::make_shared<Batch>();
    for (const auto& item : items_) {
        if (item->isSelected && !item->hasSucceeded()) {
            batch->items.push_back(item.get());
        }
    }
    if (batch->items.empty()) {
        return;
    }
    // Without a default provider there is nothing to wait for: the log appears at once and the
    // controls are never locked.
    if (!ProviderConfigStore::defaultUploadProviderKind()) {
        showLog(text("uploadNoProvider"));
        refreshControls();
        return;
    }
    // Set before the configuration is requested, so a second click or a close during the wait is
    // refused. Each way out of the batch has to clear it again.
    isUploading_ = true;
    selectAllButton_->setEnabled(false);
    uploadButton_->setEnabled(false);
    uploadSpinner_->start();
    // The secrets come from the keyring, which may be slow to answer.
    ProviderConfigStore::defaultReadyForUploadAsync(
        this, [this, batch](std::variant<ProviderConfigStore::UploadTarget, QString> ready) {
            if (const auto* problem = std::get_if<QString>(&ready)) {
                // No file has been touched yet, so only the controls are released. The flag must
                // be cleared before refreshControls, which otherwise returns without enabling the
                // button.
                isUploading_ = false;
                uploadSpinner_->stop();
                selectAllButton_->setEnabled(true);
                showLog(*problem);
                refreshControls();
                return;
            }
            auto& target = std::get<ProviderConfigStore::UploadTarget>(ready);
            // A plain pointer is enough, since the uploaders live for the whole process.
            batch->uploader = &UploadProviderKinds::uploaderType(target.kind);
            batch->config = std::move(target.config);
            // The button offers a retry from now on, though its text changes only when the batch
            // is over.
            hasAttemptedUpload_ = true;
            activeFailures_.clear();
            errorContainer_->hide();
            // With isUploading_ set, filling the rows again disables their check boxes for the
            // length of the batch.
            reloadAll();
            // The summary names the provider in use, which the read may have changed.
            refreshControls();
            upload(batch, 0);
        });
}

// Handles the file at index and leads on to the rest: there is no loop, each finished file calls
// this again with index + 1, and an index past the end finishes the batch. Files therefore go one
// at a time, and a failed one does not stop those after it.
void FinderUploadWindowController::upload(std::shared_ptr<Batch> batch, size_t index)
{
    if (index >= batch->items.size()) {
        finishUploadBatch();
        return;
    }
    FinderUploadItem& item = *batch->items[index];
    item.state = FinderUploadItem::Uploading { 0 };
    reload(item);
    // The index counts from 0, so the second of five files is shown as 2 of 5.
    uploadButton_->setText(text("finderUploadingProgress").arg(index + 1).arg(batch->items.size()));
    const QPointer<FinderUploadWindowController> self = this;
    const QString path = item.path();
    // Opening and typing the file stay off the main thread; the body is read
    // as it is sent.
    QThreadPool::globalInstance()->start([self, batch, index, path] {
        // This body is dropped again; only the error text and the type travel on, and uploadRead
        // opens the file it sends.
        const auto opened = UploadBody::openFile(path);
        const QString error = std::holds_alternative<QString>(opened) ? std::get<QString>(opened) : QString();
        const QString mime = FinderUploadItem::mimeType(path).name();
        // Posted to the application, because the controller may be gone by then. The worker only
        // carries the guarded pointer; it is tested on the main thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, batch, index, error, mime] {
                if (self) {
                    self->uploadRead(batch, index, error, mime);
                }
            },
            Qt::QueuedConnection);
    });
}

void FinderUploadWindowController::uploadRead(
    std::shared_ptr<Batch> batch, size_t index, const QString& readError, const QString& mimeType)
{
    FinderUploadItem& item = *batch->items[index];
    // An empty readError stands for success. The file may have changed since the worker looked, so
    // this second opening can still fail and is checked in the same way.
    auto opened
        = readError.isEmpty() ? UploadBody::openFile(item.path()) : std::variant<UploadBody, QString>(readError);
    if (const auto* error = std::get_if<QString>(&opened)) {
        // A file that cannot be opened is recorded as failed, and the batch goes on with the next
        // one.
        fail(item, text("finderUploadReadFailed").arg(*error));
        reload(item);
        upload(batch, index + 1);
        return;
    }
    // A file without a known type is sent as plain bytes.
    const QString contentType = mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : mimeType;
    const QPointer<FinderUploadWindowController> self = this;
    FinderUploadItem* target = &item;
    batch->uploader->upload(
        std::get<UploadBody>(opened), item.displayName(), contentType, batch->config,
        [self, target](double fraction) {
            if (!self) {
                return;
            }
            // Clamped so that the row stays between 0% and 100% whatever fraction is reported.
            target->state = FinderUploadItem::Uploading { std::clamp(fraction, 0.0, 1.0) };
            self->reload(*target);
        },
        [self, target, batch, index, isImage = contentType.startsWith(QLatin1String("image/"))](
            UploaderProtocol::Result result) {
            if (!self) {
                return;
            }
            // Done before anything reads the error, since its description goes into the item and
            // into the log on screen.
            result = UploaderProtocol::withoutCredentials(std::move(result), batch->config);
            if (const auto* error = std::get_if<UploadError>(&result)) {
                self->fail(*target, error->description());
            } else {
                const QUrl link = std::get<QUrl>(result);
                target->state = FinderUploadItem::Succeeded { link };
                // Unticked, so that a retry sends only the files still missing.
                target->isSelected = false;
                if (isImage) {
                    self->addToHistory(target->path(), link);
                }
            }
            self->reload(*target);
            // Runs after success and failure alike. The next file passes through the thread pool
            // first, so the stack does not grow with the batch even when a completion runs before
            // the uploader's call returns.
            self->upload(batch, index + 1);
        });
}

void FinderUploadWindowController::addToHistory(const QString& path, const QUrl& link)
{
    // The file is decoded off the main thread; the history gets it later,
    // even when this window has closed by then.
    BackgroundDelivery::run<std::optional<PointImage>>(
        QCoreApplication::instance(),
        [path]() -> std::optional<PointImage> {
            const auto bytes = UntrustedImageInput::readRegularFile(path);
            // A file that can no longer be read or decoded is left out of the history; its upload
            // still counts as done.
            return bytes ? UntrustedImageInput::decodeImage(*bytes) : std::nullopt;
        },
        [addToHistory = environment_.addToHistory, link](std::optional<PointImage> image) {
            if (image && addToHistory) {
                addToHistory(*image, link);
            }
        });
}

// Records the failure twice, in the item for its row and as a line for the log, and makes sure the
// file is ticked for a retry. The caller still has to reload the row.
void FinderUploadWindowController::fail(FinderUploadItem& item, const QString& message)
{
    item.state = FinderUploadItem::Failed { message };
    item.isSelected = true;
    activeFailures_ << item.displayName() + QStringLiteral(" \u2014 ") + message;
}

// A single failure keeps the window open with the log, and no links are copied then. Once a batch
// ends without one, the links and the count cover all uploaded files, including those from earlier
// batches.
void FinderUploadWindowController::finishUploadBatch()
{
    // Cleared first, because reloadAll frees the check boxes, refreshControls enables the button
    // and close succeeds only when no batch is running.
    isUploading_ = false;
    uploadSpinner_->stop();
    selectAllButton_->setEnabled(true);
    reloadAll();
    if (!activeFailures_.isEmpty()) {
        showLog(activeFailures_.join(u'\n'));
        refreshControls();
        return;
    }
    copyUploadedLinks();
    const auto succeeded
        = std::count_if(items_.begin(), items_.end(), [](const auto& item) { return item->hasSucceeded(); });
    // The screen, the text and the toast function are copied before the window closes, so the
    // toast depends on neither the window nor the controller. The guarded pointer turns null if
    // the screen goes away.
    QScreen* screen = window_->screen();
    const QPointer<QScreen> toastScreen = screen;
    const QString message = text("finderUploadCompleted").arg(succeeded);
    const auto showToast = environment_.showToast;
    window_->close();
    showToast(message, toastScreen.data(), completedToastS);
}

// Puts one link on each line, in the order of the list and not of the uploads. Without a link the
// clipboard is left as it is.
void FinderUploadWindowController::copyUploadedLinks()
{
    QStringList lines;
    const bool markdown = ProviderConfigStore::copyAsMarkdown();
    for (const auto& item : items_) {
        if (const auto* done = std::get_if<FinderUploadItem::Succeeded>(&item->state)) {
            lines << UploadManager::linkText(done->link, markdown);
        }
    }
    if (!lines.isEmpty()) {
        environment_.copyText(lines.join(u'\n'));
    }
}

QString FinderUploadWindowController::summaryText() const
{
    return summaryLabel_->text();
}

QString FinderUploadWindowController::uploadButtonTitle() const
{
    return uploadButton_->text();
}

bool FinderUploadWindowController::isUploadEnabled() const
{
    return uploadButton_->isEnabled();
}

// A Qt::CheckState as a number: 0 for unchecked, 1 for partially checked, 2 for checked.
int FinderUploadWindowController::selectAllState() const
{
    return selectAllButton_->checkState();
}

bool FinderUploadWindowController::isErrorLogVisible() const
{
    // Asks whether the card itself is hidden; isVisible would also be false while the window is
    // not on screen.
    return !errorContainer_->isHidden();
}

QString FinderUploadWindowController::errorLogText() const
{
    return errorTextView_->toPlainText();
}
