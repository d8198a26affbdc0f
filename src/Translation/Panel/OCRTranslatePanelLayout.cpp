// The window of OCRTranslatePanel: its view tree, its cards and the rules
// that size it to its content at the top centre of its screen.
#include "Translation/Panel/AnimatedGradientTextLabel.h"
#include "Translation/Panel/OCRPreviewView.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "Translation/Panel/PanelHelpers.h"
#include "Translation/Panel/PanelPinButton.h"
#include "Translation/Panel/PanelTextView.h"
#include "UI/AdaptiveChromeSurfaceView.h"
#include "UI/ChromeText.h"
#include "Utilities/Localizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kOCRTextHeight = 116;
constexpr int kSourceTextHeight = 140;
// The preview's height stays between these two, whatever the shape of the image.
constexpr int kPreviewMinimumHeight = 64;
constexpr int kPreviewMaximumHeight = 260;
// Free space kept below the panel when its height is limited by the screen.
constexpr int kBottomMargin = 16;

// Must equal the scroll bar width in the style sheet below; the right margin in buildUI() is
// computed from it.
constexpr int kScrollerWidth = 6;

// A thin scroller in the panel's right margin, clear of the cards.
const char* const kScrollerStyle = "QScrollArea { background: transparent; }"
                                   "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                                   "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 140);"
                                   " border-radius: 3px; min-height: 24px; }"
                                   "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                   "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                   " { background: transparent; }";

// A layout whose content changed reports its old size until it is
// activated, and each level of nesting would otherwise wait for another pass
// of the event loop: activate them innermost first.
void activateLayouts(QWidget* widget)
{
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isHidden() is true only for widgets hidden explicitly, so this also works before the
        // panel is first shown, when isVisible() would be false for all children.
        if (!child->isWindow() && !child->isHidden()) {
            activateLayouts(child);
        }
    }
    if (QLayout* layout = widget->layout()) {
        layout->activate();
    }
}

// Takes up the spare width of a header row, which pushes the buttons after it to the right. It has
// no parent until a layout adopts it.
QWidget* flexibleSpacer()
{
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer->setMinimumWidth(0);
    return spacer;
}

} // namespace

// Height of the image at the cards' width, within limits. At panel width 500 the cards are 472
// wide: an image of 1000 by 500 gives 236, one of 800 by 600 gives 354 and is cut to 260, and one
// of 1000 by 100 gives 47 and is raised to 64. An image without width counts as half as high as it
// is wide.
int OCRTranslatePanel::previewHeight(int panelWidth, QSizeF imageSize)
{
    const double ratio = imageSize.width() > 0 ? imageSize.height() / imageSize.width() : 0.5;
    return int(std::clamp(
        double(panelWidth - 2 * padding) * ratio, double(kPreviewMinimumHeight), double(kPreviewMaximumHeight)));
}

// Builds the frame common to all modes, then the cards of this mode. The content stack must exist
// before any card, since makeCard() and buildScreenshotCard() append to it.
void OCRTranslatePanel::buildUI()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    surface_ = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::panel, 12, 1);
    root->addWidget(surface_);

    scrollArea_ = new QScrollArea(surface_);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the scroll area resize docView_ as its content grows; the width stays fixed by
    // lockPanelWidth().
    scrollArea_->setWidgetResizable(true);
    scrollArea_->viewport()->setAutoFillBackground(false);
    scrollArea_->setStyleSheet(QLatin1String(kScrollerStyle));
    // The scroller lies in the right margin, beside the cards rather than over them.
    auto* inset = new QVBoxLayout(surface_);
    // The right margin is 14 - 6 - 2 = 6. In a panel of 500 that leaves 480 for the scroll area:
    // 472 for the cards, 6 for the scroller and a gap of 2.
    inset->setContentsMargins(padding, padding, padding - kScrollerWidth - 2, padding);
    inset->addWidget(scrollArea_);

    appleTranslationProvider_ = AppleTranslationSessionProviderFactory::makeProvider();

    docView_ = new QWidget;
    docView_->setAutoFillBackground(false);
    contentStack_ = new QVBoxLayout(docView_);
    contentStack_->setContentsMargins(0, 0, 0, 0);
    contentStack_->setSpacing(12);
    // When the panel is held at its minimum height, the spare space falls below the cards instead
    // of stretching them.
    contentStack_->setAlignment(Qt::AlignTop);
    scrollArea_->setWidget(docView_);

    // Belongs to no layout: it floats over the surface and refreshHeight() positions it.
    pinButton_ = new PanelPinButton(surface_);
    pinButton_->setFixedSize(24, 24);
    connect(pinButton_, &PanelPinButton::clicked, this, [this] { pinTapped(); });

    // The cards built here decide which member pointers stay null. Recognition has no translation
    // labels, and text translation has neither preview nor text view, so code shared between modes
    // must check before using them.
    switch (mode_) {
    case Mode::textRecognition:
        buildScreenshotCard();
        buildOCRCard();
        break;
    case Mode::screenshotTranslation:
        buildScreenshotCard();
        buildTranslationCard();
        break;
    case Mode::textTranslation:
        buildTextSourceCard();
        buildTranslationCard();
        break;
    }
    lockPanelWidth();
}

// Appends an empty card below the existing ones and hands back its inner layout through the
// pointer, which must not be null. The order of calls is the order on screen, and the card belongs
// to docView_ through the content stack.
QWidget* OCRTranslatePanel::makeCard(QVBoxLayout** inner)
{
    auto* card = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::card, 10, 1);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    stack->setSpacing(8);
    contentStack_->addWidget(card);
    *inner = stack;
    return card;
}

void OCRTranslatePanel::buildScreenshotCard()
{
    previewView_ = new OCRPreviewView(screenshot_, OCRPreviewView::Chrome::rounded);
    // Line boxes appear only in recognition mode, the one mode in which selectOCRText() acts on a
    // selection.
    previewView_->setShowsLineBoxes(mode_ == Mode::textRecognition);
    previewView_->setOnSelectText(
        [this](const QString& text, const QList<int>& lines, bool isFinal) { selectOCRText(text, lines, isFinal); });
    // Computed once, as neither the image nor the panel's width changes afterwards.
    previewView_->setFixedHeight(previewHeight(panelWidth_, screenshot_.pointSize));
    contentStack_->addWidget(previewView_);
}

// Starts in the recognizing state with copying disabled; finishTextRecognition() fills in the text
// and enables the button if there is any.
void OCRTranslatePanel::buildOCRCard()
{
    QVBoxLayout* stack = nullptr;
    makeCard(&stack);
    auto* header = new QHBoxLayout;
    header->addWidget(makeLabel(Localizer::string(QStringLiteral("ocrTextHeader")), 12, QFont::DemiBold, 0.92));
    header->addWidget(flexibleSpacer());
    QPushButton* retry = makeSmallButton(Localizer::string(QStringLiteral("ocrRetry")));
    connect(retry, &QPushButton::clicked, this, [this] { retryOCRTapped(); });
    header->addWidget(retry);
    ocrCopyButton_ = makeSmallButton(Localizer::string(QStringLiteral("ocrCopy")));
    ocrCopyButton_->setEnabled(false);
    connect(ocrCopyButton_, &QPushButton::clicked, this, [this] { copyOCRTapped(); });
    header->addWidget(ocrCopyButton_);
    stack->addLayout(header);

    ocrTextView_ = makeTextScroll(false, kOCRTextHeight);
    setOCRText(Localizer::string(QStringLiteral("ocrRecognizing")), PanelColors::secondaryLabel(*this), false);
    // Fires for text set by the program as well; textDidChange() tells the two apart by
    // settingOCRText_.
    connect(ocrTextView_, &QTextEdit::textChanged, this, [this] { textDidChange(); });
    stack->addWidget(ocrTextView_);
}

// Builds the header, a placeholder and an empty stack for results. The result cards are added
// later, once a text is available.
void OCRTranslatePanel::buildTranslationCard()
{
    QVBoxLayout* stack = nullptr;
    makeCard(&stack);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    translationTitleLabel_
        = makeLabel(Localizer::string(QStringLiteral("screenshotTranslationHeader")), 12, QFont::DemiBold, 0.92);
    // The title stays whole; a long language button gives way instead.
    translationTitleLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    header->addWidget(translationTitleLabel_);
    // Shares the header with the ordinary title and stays hidden until it is needed.
    dictionaryTitleLabel_ = new AnimatedGradientTextLabel;
    dictionaryTitleLabel_->setLabelFont(ChromeText::systemFont(12, QFont::DemiBold));
    dictionaryTitleLabel_->hide();
    header->addWidget(dictionaryTitleLabel_);
    header->addStretch(1);
    translationLanguageButton_ = makeSmallButton(languageButtonTitle(std::nullopt));
    connect(translationLanguageButton_, &QPushButton::clicked, this, [this] { languageTapped(); });
    header->addWidget(translationLanguageButton_);
    // Keep clear of the pin button floating over the top-right corner.
    header->addSpacing(18);
    stack->addLayout(header);

    // Shown while there is no result to show; a failed recognition puts its message here.
    translationPlaceholderLabel_
        = makeLabel(Localizer::string(QStringLiteral("ocrRecognizing")), 11, QFont::Medium, 0.52);
    translationPlaceholderLabel_->setWordWrap(true);
    stack->addWidget(translationPlaceholderLabel_);

    // The results have a container of their own, so cards can be added and removed without
    // disturbing the header or the placeholder.
    auto* results = new QWidget;
    translationResultsStack_ = new QVBoxLayout(results);
    translationResultsStack_->setContentsMargins(0, 0, 0, 0);
    translationResultsStack_->setSpacing(12);
    stack->addWidget(results);
}

// Shows the given text as it came, with its outer blanks. What gets translated is the trimmed copy
// that runOCR() makes, not the content of this view.
void OCRTranslatePanel::buildTextSourceCard()
{
    QVBoxLayout* stack = nullptr;
    makeCard(&stack);
    stack->addWidget(
        makeLabel(Localizer::string(QStringLiteral("historyPreviewOriginalText")), 12, QFont::DemiBold, 0.92));
    PanelTextView* source = makeTextScroll(false, kSourceTextHeight);
    source->setPlainText(sourceText_.value_or(QString()));
    stack->addWidget(source);
}

// Fixes the widths of surface and content, 500 and 472 for the widest panel. Wrapped text needs a
// settled width before refreshHeight() can ask for its height.
void OCRTranslatePanel::lockPanelWidth()
{
    surface_->setFixedWidth(panelWidth_);
    docView_->setFixedWidth(panelWidth_ - 2 * padding);
    if (std::abs(width() - panelWidth_) > 0) {
        setGeometry(frame(visibleArea(), panelWidth_, height()));
    }
}

// Any number of requests before the next pass lead to a single refresh.
void OCRTranslatePanel::scheduleRefreshHeight()
{
    if (refreshPending_) {
        return;
    }
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a request made during it queues another pass instead of
        // being lost.
        refreshPending_ = false;
        refreshHeight();
    });
}

// Measures the content at its fixed width, limits the height and places the panel again. On an
// area 800 high the limit is min(760, 700) = 700, so content of 500 gives 528 and content of 100
// gives 128, raised to 180.
void OCRTranslatePanel::refreshHeight()
{
    if (!contentStack_) {
        return;
    }
    lockPanelWidth();
    activateLayouts(docView_);
    const int documentWidth = panelWidth_ - 2 * padding;
    // Wrapped labels make the height depend on the width, so a plain size hint could be wrong; it
    // serves only when no item has such a dependency.
    const int fitting = contentStack_->hasHeightForWidth() ? contentStack_->totalHeightForWidth(documentWidth)
                                                           : contentStack_->totalSizeHint().height();
    const QRect visible = visibleArea();
    int height = std::min(visible.height() - topInset - kBottomMargin, maximumHeight);
    // The padding above and below the scroll area is not part of the measured content.
    height = std::min(height, fitting + 2 * padding);
    // Applied last, so the minimum wins even on a very low screen: an area 200 high allows 160 but
    // the panel gets 180, and frame() then moves it up to 20 below the area's top.
    height = std::max(height, minimumHeight);
    setGeometry(frame(visible, panelWidth_, height));
    // Keeps the button 8 from the top and right edges: in a panel of 500 it spans 468 to 492. The
    // spacing at the end of the translation header stops that row at 456, clear of it.
    pinButton_->move(panelWidth_ - 8 - pinButton_->width(), 8);
    // The scroll area is a sibling covering the same corner, so the button has to be kept on top.
    pinButton_->raise();
}
