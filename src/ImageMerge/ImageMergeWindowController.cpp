/*
 * Ties the merge controls to one shared document: a control's handler changes the document, stores
 * the matching setting, and calls refreshAll, which pushes the document back into the widgets. The
 * constructor builds the widget tree first, then connects it, then refreshes it, and the later
 * steps need the earlier ones. Images arrive through asynchronous loads counted in pendingLoads_
 * and reach the document in appendItems. Copy, save and continue editing all start from
 * renderOrToast and report to the user through the callbacks in services_.
 */
#include "ImageMerge/ImageMergeWindowController.h"

#include "Clipboard/ClipboardImageSource.h"
#include "Clipboard/ClipboardManager.h"
#include "Editor/Controls/HUDSlider.h"
#include "ImageMerge/ImageMergeCanvasView.h"
#include "ImageMerge/ImageMergeChipButton.h"
#include "ImageMerge/ImageMergeColorWell.h"
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeRenderer.h"
#include "ImageMerge/ImageMergeTemplateChipButton.h"
#include "ImageMerge/ImageMergeThumbnailListView.h"
#include "ImageMerge/ImageMergeWindow.h"
#include "ImageOutput/ImageHelpers.h"
#include "Platform/Pasteboard.h"
#include "UI/AdaptiveChromeSurfaceView.h"
#include "UI/SaveFileDialog.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/SaveDestination.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// With the inset taken off both sides, a row comes to 292 - 2 * 16 = 260.
constexpr int kCardWidth = 292;
constexpr int kCardInset = 16;
// Rows fill the card's inner width.
constexpr int kRowWidth = kCardWidth - 2 * kCardInset;
// As long as the editor's failed saves: a reason takes a moment to read.
constexpr double kSaveFailedToastS = 3.5;

QString text(const char* key)
{
    return Localizer::string(QString::fromLatin1(key));
}

// Half away from zero, as the value labels and the stored settings use it.
double whole(double value)
{
    // 12.5 becomes 13, and 12.4 becomes 12.
    return std::round(value);
}

// The label is made without a parent; the layout it is added to hands it to that layout's widget,
// which then owns it.
QLabel* label(const QString& content, double pointSize, QFont::Weight weight, bool monospacedDigits = false)
{
    auto* result = new QLabel(content);
    // Plain text shows a translation as written, even when it holds something that looks like
    // markup.
    result->setTextFormat(Qt::PlainText);
    // Digits of equal width keep a value label from shifting sideways while its slider moves.
    QFont labelFont = monospacedDigits ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : result->font();
    labelFont.setPointSizeF(pointSize);
    labelFont.setWeight(weight);
    result->setFont(labelFont);
    return result;
}

// A plain container whose layout has no margins.
template <typename Layout> std::pair<QWidget*, Layout*> box(int spacing)
{
    // The widget owns its layout but has no parent itself, so the caller must put it into a layout
    // or scroll area.
    auto* widget = new QWidget;
    auto* layout = new Layout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return { widget, layout };
}

// A vertical scroller without frame or background.
QScrollArea* plainScrollArea()
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport's width, which is why no horizontal scroll bar is needed.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace

// The document must not be null, since refreshAll dereferences it. window_ is declared ahead of
// the widget pointers in the class and is therefore built first, which matters because most
// widgets take it as their parent. Those raw pointers own nothing: the window's widget tree
// deletes them. The three value labels start without a parent and join the tree in sliderRow. The
// slider values given here last only until refreshAll at the end replaces them with the
// document's.
ImageMergeWindowController::ImageMergeWindowController(std::shared_ptr<ImageMergeDocument> document,
    std::function<bool(const PointImage&)> onContinueEditing, std::function<void()> onClose,
    ImageMergeServices services)
    : document_(std::move(document))
    , onContinueEditing_(std::move(onContinueEditing))
    , onClose_(std::move(onClose))
    , services_(std::move(services))
    , window_(std::make_unique<ImageMergeWindow>())
    , canvasView_(new ImageMergeCanvasView(window_.get()))
    , thumbnailListView_(new ImageMergeThumbnailListView(window_.get()))
    , spacingSlider_(new HUDSlider(QRect(0, 0, kRowWidth, 24), 12, 0, 80, window_.get()))
    , marginSlider_(new HUDSlider(QRect(0, 0, kRowWidth, 24), 24, 0, 120, window_.get()))
    , cornerSlider_(new HUDSlider(QRect(0, 0, kRowWidth, 24), 0, 0, 80, window_.get()))
    , spacingValueLabel_(label(QStringLiteral("12"), 12, QFont::Normal, true))
    , marginValueLabel_(label(QStringLiteral("24"), 12, QFont::Normal, true))
    , cornerValueLabel_(label(QStringLiteral("0"), 12, QFont::Normal, true))
    , backgroundMode_(new QButtonGroup(window_.get()))
    , colorWell_(new ImageMergeColorWell(window_.get()))
    , copyButton_(new QPushButton(text("imageMergeCopy"), window_.get()))
    , saveButton_(new QPushButton(text("imageMergeSave"), window_.get()))
    , continueButton_(new QPushButton(text("imageMergeContinueEditing"), window_.get()))
    , addFilesButton_(new QPushButton(text("imageMergeAddFiles"), window_.get()))
    , addClipboardButton_(new QPushButton(text("imageMergeAddFromClipboard"), window_.get()))
{
    thumbnailListView_->resize(kRowWidth, 120);
    window_->setWindowTitle(text("imageMergeWindowTitle"));
    window_->setMinimumSize(860, 560);
    window_->resize(1040, 700);
    // Centred in the area left free by panels and docks. Without a primary screen the position is
    // left to the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    // The window keeps this callback, so it reaches the controller through a guarded pointer
    // instead of a bare one.
    QPointer<ImageMergeWindowController> self(this);
    window_->onWillClose = [self] {
        if (self && self->onClose_) {
            self->onClose_();
        }
    };
    auto* root = new QVBoxLayout(window_.get());
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(buildContentView());
    // Must follow buildContentView, which creates the chips and the two background buttons;
    // refreshAll in turn dereferences buttons 0 and 1 of the group.
    configureControls();
    refreshAll();
}

// The guarded pointer alone would not be enough here: it is cleared only in QObject's destructor,
// which runs after window_ and the other members are gone. Destroying window_ then deletes the
// widgets.
ImageMergeWindowController::~ImageMergeWindowController()
{
    // The window's close callback must not reach a controller being destroyed.
    window_->onWillClose = nullptr;
}

// Returns a splitter without a parent; the constructor's root layout adopts it.
QWidget* ImageMergeWindowController::buildContentView()
{
    auto* split = new QSplitter(Qt::Horizontal);
    split->setHandleWidth(1);
    // Neither side can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    canvasView_->setDocument(document_);
    QPointer<ImageMergeWindowController> self(this);
    // URLs handed over by the canvas take the same path as files picked in the dialog, with the
    // same counting and toasts.
    canvasView_->onImportURLs = [self](const QList<QUrl>& urls) {
        if (self) {
            self->appendImages(urls);
        }
    };
    canvasView_->onDocumentChanged = [self] {
        if (self) {
            self->refreshAll();
        }
    };
    split->addWidget(canvasView_);
    QWidget* controls = buildControlsView();
    // A card of 292 and the stack's margins of 16 on each side need 324, which leaves 12 for a
    // vertical scroll bar.
    controls->setMinimumWidth(336);
    controls->setMaximumWidth(380);
    split->addWidget(controls);
    // Extra window width goes to the canvas; the sidebar keeps its own.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    return split;
}

// Builds two parts: a scroll area with the four titled sections, and under it the output card,
// which remains reachable however short the window is.
QWidget* ImageMergeWindowController::buildControlsView()
{
    auto [container, containerLayout] = box<QVBoxLayout>(0);
    auto* scroll = plainScrollArea();
    // Kept so that scrollSidebarToTop can reach the scroll area later.
    controlsScrollView_ = scroll;
    auto* stack = new QWidget;
    stack->setAutoFillBackground(false);
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(16, 14, 16, 14);
    stackLayout->setSpacing(12);

    // Image list.
    auto [listContent, listLayout] = box<QVBoxLayout>(10);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    buttonRow->addWidget(addFilesButton_);
    buttonRow->addWidget(addClipboardButton_);
    buttonRow->addStretch(1);
    listLayout->addLayout(buttonRow);
    auto* listScroll = plainScrollArea();
    // The list scrolls inside its own fixed height, so a long list does not push the other
    // sections down.
    listScroll->setFixedSize(kRowWidth, 180);
    // The scroll area takes over the list from the window as its parent and sizes it from here on.
    listScroll->setWidget(thumbnailListView_);
    thumbnailListView_->setDocument(document_);
    QPointer<ImageMergeWindowController> self(this);
    // One handler serves all three list callbacks. It takes no data from them and reads the result
    // out of the document, so the list must have changed the document before it calls.
    const auto refresh = [self] {
        if (self) {
            self->refreshAll();
        }
    };
    thumbnailListView_->onSelect = refresh;
    thumbnailListView_->onReorder = refresh;
    thumbnailListView_->onDelete = refresh;
    listLayout->addWidget(listScroll);

    stackLayout->addWidget(section(QStringLiteral("imageMergeImageList"), listContent));
    stackLayout->addWidget(section(QStringLiteral("imageMergeTemplate"), templateChipGrid()));
    stackLayout->addWidget(section(QStringLiteral("imageMergeLayout"), layoutControls()));
    stackLayout->addWidget(section(QStringLiteral("imageMergeBackground"), backgroundControls()));
    // Sections keep their own height; spare room stays below them.
    stackLayout->addStretch(1);
    // Set only once the stack has its layout and sections, as QScrollArea sizes the widget from
    // them.
    scroll->setWidget(stack);
    containerLayout->addWidget(scroll, 1);

    // The output card stays put below the scrolled sections.
    auto* outputRow = new QHBoxLayout;
    outputRow->setContentsMargins(16, 8, 16, 16);
    outputRow->addWidget(outputControls());
    outputRow->addStretch(1);
    containerLayout->addLayout(outputRow);

    // A zero timer fires when the event loop next runs, after the caller has placed this container
    // in the window. With this as the context, it is dropped if the controller goes first.
    QTimer::singleShot(0, this, [this] { scrollSidebarToTop(); });
    return container;
}

// Wraps the content in a titled card. The content is reparented to the card, so it may come in
// without a parent.
QWidget* ImageMergeWindowController::section(const QString& titleKey, QWidget* content)
{
    auto* card = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::card, 12, 0);
    card->setFixedWidth(kCardWidth);
    // Maximum lets the card shrink but never grow past its size hint, so spare height goes to the
    // stretch below the sections.
    card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(kCardInset, kCardInset, kCardInset, kCardInset);
    layout->setSpacing(10);
    layout->addWidget(label(Localizer::string(titleKey), 15, QFont::DemiBold));
    layout->addWidget(content);
    return card;
}

// Lays the chips out two to a row, in the order of allCases. Five templates would give rows of 2,
// 2 and 1, and the single chip would fill its row because of the stretch factor.
QWidget* ImageMergeWindowController::templateChipGrid()
{
    // Rebuilding the grid must not leave pointers to earlier chips, since refreshAll walks this
    // list.
    templateButtons_.clear();
    auto [grid, rows] = box<QVBoxLayout>(8);
    QHBoxLayout* row = nullptr;
    for (const ImageMergeTemplate mergeTemplate : ImageMergeTemplates::allCases) {
        // The first pass has no row yet; after that a new one starts whenever the current row
        // holds two chips.
        if (row == nullptr || row->count() == 2) {
            auto [rowWidget, rowLayout] = box<QHBoxLayout>(8);
            rowWidget->setFixedWidth(kRowWidth);
            row = rowLayout;
            rows->addWidget(rowWidget);
        }
        auto* chip = new ImageMergeTemplateChipButton(mergeTemplate);
        connect(chip, &QPushButton::clicked, this, [this, chip] { templateChipClicked(chip); });
        templateButtons_.push_back(chip);
        row->addWidget(chip, 1);
    }
    return grid;
}

QWidget* ImageMergeWindowController::layoutControls()
{
    auto [controls, layout] = box<QVBoxLayout>(10);
    layout->addWidget(sliderRow(QStringLiteral("imageMergeSpacing"), spacingSlider_, spacingValueLabel_));
    layout->addWidget(sliderRow(QStringLiteral("imageMergeMargin"), marginSlider_, marginValueLabel_));
    layout->addWidget(sliderRow(QStringLiteral("imageMergeCornerRadius"), cornerSlider_, cornerValueLabel_));
    return controls;
}

// Stacks a header, with the title on the left and the value on the right, above the slider. Adding
// the value label here gives it the parent it lacked since the constructor.
QWidget* ImageMergeWindowController::sliderRow(const QString& titleKey, HUDSlider* slider, QLabel* valueLabel)
{
    auto [row, layout] = box<QVBoxLayout>(5);
    auto [header, headerLayout] = box<QHBoxLayout>(8);
    header->setFixedWidth(kRowWidth);
    headerLayout->addWidget(label(Localizer::string(titleKey), 12, QFont::Medium), 0, Qt::AlignBaseline);
    headerLayout->addStretch(1);
    // A dimmer palette role, which still follows the theme, sets the value apart from the title.
    valueLabel->setForegroundRole(QPalette::PlaceholderText);
    headerLayout->addWidget(valueLabel, 0, Qt::AlignBaseline);
    layout->addWidget(header);
    slider->setFixedWidth(kRowWidth);
    layout->addWidget(slider);
    return row;
}

QWidget* ImageMergeWindowController::backgroundControls()
{
    auto [controls, layout] = box<QHBoxLayout>(12);
    auto [segments, segmentLayout] = box<QHBoxLayout>(4);
    segments->setFixedWidth(206);
    // The order of these keys is fixed: the ids below count up from 0, so Transparent is 0 and
    // Solid is 1, and the handlers and refreshAll use those numbers directly.
    for (const char* key : { "imageMergeTransparent", "imageMergeSolid" }) {
        auto* segment = new ImageMergeChipButton(text(key), 28, 11);
        QFont segmentFont = segment->font();
        segmentFont.setWeight(QFont::Medium);
        segment->setFont(segmentFont);
        segment->setCheckable(true);
        // Following toggled rather than clicked updates the look when refreshAll checks a button
        // from code too.
        connect(segment, &QPushButton::toggled, segment, &ImageMergeChipButton::setOn);
        // The number of buttons already in the group serves as the id: 0 for the first, 1 for the
        // second.
        backgroundMode_->addButton(segment, backgroundMode_->buttons().size());
        segmentLayout->addWidget(segment, 1);
    }
    // Checking one button unchecks the other; refreshAll depends on this, as it only ever checks.
    backgroundMode_->setExclusive(true);
    layout->addWidget(segments);
    layout->addWidget(colorWell_);
    layout->addStretch(1);
    return controls;
}

// Uses the same card style as section but without a title. The buttons were created on the window
// and move to the card when added.
QWidget* ImageMergeWindowController::outputControls()
{
    auto* card = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::card, 12, 0);
    card->setFixedWidth(kCardWidth);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    for (QPushButton* button : { continueButton_, copyButton_, saveButton_ }) {
        button->setMinimumHeight(34);
        layout->addWidget(button);
    }
    return card;
}

// Connects controls that already exist, so it must run once only, or each click would be handled
// twice.
void ImageMergeWindowController::configureControls()
{
    for (HUDSlider* slider : { spacingSlider_, marginSlider_, cornerSlider_ }) {
        slider->setContinuous(true);
        slider->setFocusPolicy(Qt::StrongFocus);
        // Capturing this is enough, because the sliders belong to window_ and are destroyed along
        // with the controller's members.
        slider->action = [this](HUDSlider&) { layoutSliderChanged(); };
    }
    // idClicked comes from the user's clicks and not from setChecked, so refreshAll can set the
    // buttons without calling the handler again.
    connect(backgroundMode_, &QButtonGroup::idClicked, this, &ImageMergeWindowController::backgroundModeChanged);
    connect(colorWell_, &ImageMergeColorWell::colorChosen, this, &ImageMergeWindowController::backgroundColorChanged);
    // A stored colour that does not parse falls back to white.
    colorWell_->setColor(
        ImageMergeDocument::colorFromHex(Defaults::imageMergeBackgroundColorHex()).value_or(Qt::white));
    connect(copyButton_, &QPushButton::clicked, this, &ImageMergeWindowController::copyClicked);
    connect(saveButton_, &QPushButton::clicked, this, &ImageMergeWindowController::saveClicked);
    connect(continueButton_, &QPushButton::clicked, this, &ImageMergeWindowController::continueEditingClicked);
    connect(addFilesButton_, &QPushButton::clicked, this, &ImageMergeWindowController::addFilesClicked);
    connect(addClipboardButton_, &QPushButton::clicked, this, &ImageMergeWindowController::addClipboardClicked);
    // The accent only while enabled: a disabled Save looks like the other disabled buttons.
    QPalette accent = saveButton_->palette();
    // Inactive is set as well, so Save keeps its colour while another window has the focus.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        accent.setColor(group, QPalette::Button, accent.color(group, QPalette::Highlight));
        accent.setColor(group, QPalette::ButtonText, accent.color(group, QPalette::HighlightedText));
    }
    saveButton_->setPalette(accent);
}

// Serves a first opening as well as a window that is already open behind others, and brings the
// window back when continueEditingClicked could not hand over the image.
void ImageMergeWindowController::show()
{
    window_->show();
    window_->raise();
    window_->activateWindow();
    scrollSidebarToTop();
}

bool ImageMergeWindowController::isWindowVisible() const
{
    // Qt still calls a minimized window visible, so that state is excluded separately.
    return window_->isVisible() && !window_->isMinimized();
}

void ImageMergeWindowController::scrollSidebarToTop()
{
    if (controlsScrollView_ != nullptr) {
        // The content is brought to its current size first, so that the scroll bar's range matches
        // it.
        controlsScrollView_->widget()->adjustSize();
        controlsScrollView_->verticalScrollBar()->setValue(0);
    }
}

// Data flows one way here, from the document to the widgets. A handler must therefore write its
// change into the document before calling this, or the control goes back to its old value.
void ImageMergeWindowController::refreshAll()
{
    ImageMergeDocument& document = *document_;
    canvasView_->setDocument(document_);
    thumbnailListView_->setDocument(document_);
    for (ImageMergeTemplateChipButton* chip : templateButtons_) {
        // Exactly the chips whose template equals the document's are lit, whichever chip was
        // clicked.
        chip->setOn(chip->mergeTemplate() == document.layoutTemplate);
    }
    const std::tuple<HUDSlider*, QLabel*, double> sliders[] = {
        { spacingSlider_, spacingValueLabel_, document.spacing },
        { marginSlider_, marginValueLabel_, document.margin },
        { cornerSlider_, cornerValueLabel_, document.cornerRadius },
    };
    for (const auto& [slider, valueLabel, value] : sliders) {
        slider->setDoubleValue(value);
        // Rounded before the cast, which would otherwise cut 23.6 down to 23 instead of showing
        // 24.
        valueLabel->setText(QString::number(static_cast<qint64>(whole(value))));
    }
    if (document.background.solidColor) {
        backgroundMode_->button(1)->setChecked(true);
        colorWell_->setEnabled(true);
        colorWell_->setColor(*document.background.solidColor);
    } else {
        backgroundMode_->button(0)->setChecked(true);
        colorWell_->setEnabled(false);
        // While the background is transparent the disabled well shows the stored colour, which is
        // the one a click on Solid will apply.
        colorWell_->setColor(
            ImageMergeDocument::colorFromHex(Defaults::imageMergeBackgroundColorHex()).value_or(Qt::white));
    }
    // A merge needs two images; renderOrToast applies the same limit.
    const bool canOutput = document.items.size() >= 2;
    for (QPushButton* button : { copyButton_, saveButton_, continueButton_ }) {
        button->setEnabled(canOutput);
    }
    canvasView_->update();
}

void ImageMergeWindowController::templateChipClicked(ImageMergeTemplateChipButton* chip)
{
    const ImageMergeTemplate chosen = chip->mergeTemplate();
    // The exchange stores the new template and returns the old one in a single step. Clicking the
    // chip that is already active therefore keeps the user's adjustments, while a real change
    // resets them.
    if (std::exchange(document_->layoutTemplate, chosen) != chosen) {
        document_->resetAdjustments();
    }
    Defaults::setImageMergeTemplate(ImageMergeTemplates::rawValue(chosen));
    refreshAll();
}

// Shared by all three sliders, so it reads each of them whichever one moved. Rounding happens
// before storing: a spacing of 12.4 becomes 12 in the document and the settings, and refreshAll
// then sets the slider itself to 12.
void ImageMergeWindowController::layoutSliderChanged()
{
    document_->spacing = whole(spacingSlider_->doubleValue());
    document_->margin = whole(marginSlider_->doubleValue());
    document_->cornerRadius = whole(cornerSlider_->doubleValue());
    Defaults::setImageMergeSpacing(document_->spacing);
    Defaults::setImageMergeMargin(document_->margin);
    Defaults::setImageMergeCornerRadius(document_->cornerRadius);
    refreshAll();
}

void ImageMergeWindowController::applySolidBackground()
{
    document_->background = ImageMergeBackground::solid(colorWell_->color());
    Defaults::setImageMergeBackgroundIsSolid(true);
    // If the colour has no hex form, the document still takes it and the previously stored colour
    // remains in the settings.
    if (const auto hex = ImageMergeDocument::hexString(colorWell_->color())) {
        Defaults::setImageMergeBackgroundColorHex(*hex);
    }
}

void ImageMergeWindowController::backgroundModeChanged()
{
    // 1 is the Solid button's id from backgroundControls.
    if (backgroundMode_->checkedId() == 1) {
        applySolidBackground();
    } else {
        // The stored colour is left alone, so switching back to Solid brings it back.
        document_->background = ImageMergeBackground::transparent();
        Defaults::setImageMergeBackgroundIsSolid(false);
    }
    refreshAll();
}

void ImageMergeWindowController::backgroundColorChanged()
{
    // With Transparent checked, a chosen colour does not reach the document, and refreshAll puts
    // the stored colour back into the well.
    if (backgroundMode_->checkedId() == 1) {
        applySolidBackground();
    }
    refreshAll();
}

// Returns as soon as the dialog is open. The dialog deletes itself on closing, and the picked
// files arrive through the signal; cancelling sends none.
void ImageMergeWindowController::addFilesClicked()
{
    auto* dialog = new QFileDialog(window_.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff)"));
    QPointer<ImageMergeWindowController> self(this);
    connect(dialog, &QFileDialog::urlsSelected, this, [self](const QList<QUrl>& urls) {
        if (self) {
            self->appendImages(urls);
        }
    });
    dialog->open();
}

QString ImageMergeWindowController::loadProblem(const ImageMergeDocument::LoadedItems& loaded)
{
    // Only one message is shown, and refused images take precedence: with 1 refused and 3 skipped,
    // the user reads that there were too many.
    if (loaded.refused > 0) {
        return QStringLiteral("imageMergeTooManyImages");
    }
    return loaded.skipped > 0 ? QStringLiteral("imageMergeSomeImagesSkipped") : QString();
}

void ImageMergeWindowController::appendImages(const QList<QUrl>& urls)
{
    // A count rather than a flag, because loads can overlap: after two drops in a row, isLoading
    // stays true until both have finished.
    ++pendingLoads_;
    ImageMergeDocument::loadItemsAsync(urls, this, [this](ImageMergeDocument::LoadedItems loaded) {
        // Lowered before the items are added, so that code reached from appendItems no longer sees
        // this load as running.
        --pendingLoads_;
        appendItems(std::move(loaded));
    });
}

void ImageMergeWindowController::appendItems(ImageMergeDocument::LoadedItems loaded)
{
    document_->append(loaded.items);
    // The selection is checked after the list has changed and before refreshAll hands the document
    // to the views.
    document_->removeInvalidSelectionIfNeeded();
    refreshAll();
    // Runs even when nothing was added, so a load in which every file failed still gets its
    // message. Only the counts in loaded matter here.
    if (const QString problem = loadProblem(loaded); !problem.isEmpty()) {
        toast(problem);
    }
}

// Works in two stages, each counted in pendingLoads_: first the clipboard is read, then whatever
// it held is decoded. The pasteboard in services_ must be set, as it is dereferenced here.
void ImageMergeWindowController::addClipboardClicked()
{
    // Read without waiting for the program that copied.
    ++pendingLoads_;
    ClipboardImageSource::readImages(*services_.pasteboard, ClipboardImageSource::Reading::filesAndData, this,
        [this](const ClipboardImageSource::Images& images) {
            --pendingLoads_;
            // Image files were meant when there are any: their failure is not
            // covered up by image data.
            if (images.files.isEmpty() && images.pending.isEmpty()) {
                toast(QStringLiteral("imageMergeNoClipboardImage"));
                return;
            }
            // Raised again for the second stage, within the same callback that ended the first.
            ++pendingLoads_;
            auto added = [this](ImageMergeDocument::LoadedItems loaded) {
                --pendingLoads_;
                // With nothing usable the clipboard gets its own message and the document is left
                // untouched. A partial result goes on to appendItems, which reports what was left
                // out.
                if (loaded.items.empty()) {
                    toast(loaded.refused > 0 ? QStringLiteral("imageMergeTooManyImages")
                                             : QStringLiteral("imageMergeNoClipboardImage"));
                    return;
                }
                appendItems(std::move(loaded));
            };
            if (!images.files.isEmpty()) {
                ImageMergeDocument::loadItemsAsync(images.files, this, std::move(added));
            } else {
                ImageMergeDocument::loadClipboardImageAsync(images.pending, this, std::move(added));
            }
        });
}

// Returns the merged image, or nothing after it has already told the user, so callers simply
// return without a message of their own.
std::optional<PointImage> ImageMergeWindowController::renderOrToast()
{
    std::optional<PointImage> image;
    // The buttons are disabled below two images, but the handlers are public and can be called
    // directly, so the limit is checked again.
    if (document_->items.size() >= 2) {
        image = ImageMergeRenderer::render(*document_);
    }
    if (!image) {
        toast(QStringLiteral("imageMergeFailed"));
    }
    return image;
}

void ImageMergeWindowController::copyClicked()
{
    const auto image = renderOrToast();
    if (!image) {
        return;
    }
    // The history receives the image only after the clipboard has taken it.
    if (!ClipboardManager::copyToClipboard(*image, *services_.pasteboard)) {
        toast(QStringLiteral("imageMergeFailed"));
        return;
    }
    if (services_.addToHistory) {
        services_.addToHistory(*image);
    }
    // The setting silences only this success message; failures are shown regardless.
    if (Defaults::showCopyToast()) {
        toast(QStringLiteral("copiedToClipboard"));
    }
}

void ImageMergeWindowController::saveClicked()
{
    // Rendered before the dialog opens, so the file holds the merge as it was at the click,
    // whatever changes in the document afterwards.
    const auto image = renderOrToast();
    if (!image) {
        return;
    }
    auto* dialog = new SaveFileDialog(window_.get(), QStringLiteral("PNG (*.png)"), QStringLiteral("png"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setDirectory(SaveDestination::dialogFolder(Defaults::screenshotSaveDirectory()));
    // services_.now can supply the time for the suggested name; otherwise the system clock does.
    dialog->selectFile(defaultFilename(services_.now ? services_.now() : QDateTime::currentDateTime()));
    const QPointer<ImageMergeWindowController> self(this);
    // finished comes for both confirming and cancelling, so the dialog is released either way. The
    // lambda holds its own copy of the image, because the local one is gone once open returns.
    connect(dialog, &QDialog::finished, this, [self, dialog, image = *image](int result) {
        const QString chosen = dialog->chosenPath();
        dialog->deleteLater();
        if (self && result == QDialog::Accepted && !chosen.isEmpty()) {
            self->writeImage(image, chosen);
        }
    });
    dialog->open();
}

void ImageMergeWindowController::writeImage(const PointImage& image, const QString& path)
{
    // Encoded before the file is touched, so a failure here leaves an existing file at the path as
    // it was.
    const auto png = ImageHelpers::pngDataPreservingBacking(image);
    if (!png) {
        toast(QStringLiteral("imageMergeFailed"));
        return;
    }
    try {
        // replaceFile reports trouble by throwing. The handler below shows the reason and returns,
        // so the success message is reached only after a completed write.
        SaveDestination::replaceFile(path, *png);
    } catch (const std::exception& error) {
        if (services_.showFailure) {
            services_.showFailure(
                Localizer::string(QStringLiteral("imageMergeSaveFailed")).arg(SaveDestination::failureText(error)),
                kSaveFailedToastS);
        }
        return;
    }
    toast(QStringLiteral("imageMergeSaved"));
}

QString ImageMergeWindowController::defaultFilename(const QDateTime& date)
{
    // The C locale keeps plain digits in the name under any system language. Hours run from 00 to
    // 23, so names from one day sort by time.
    return QStringLiteral("vistel-merge-%1.png")
        .arg(QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyMMdd-HHmmss")));
}

void ImageMergeWindowController::continueEditingClicked()
{
    const auto image = renderOrToast();
    if (!image) {
        return;
    }
    // Hidden first, so that the editor opens over whatever was behind it;
    // closed once the editor has the image, shown again with its images when
    // the editor could not take it (the receiver tells the user why).
    const auto handOff = onContinueEditing_;
    window_->hide();
    // Without a callback this counts as success and the window closes.
    if (handOff && !handOff(*image)) {
        show();
        return;
    }
    // Qt sends the close event to a hidden window too, so onClose_ still runs.
    window_->close();
}

void ImageMergeWindowController::toast(const QString& key) const
{
    // Takes a key, not a translated text. Without a receiver the message is dropped.
    if (services_.showToast) {
        services_.showToast(key);
    }
}
