/*
 * Shows the streamed translation of one provider in a collapsible card. Chunks gather in
 * pendingDelta_ and reach the text view in batches through the update queue, the first without
 * delay and later ones after a timer. markSuccess or markFailure sends an ending through the same
 * queue, which writes the remaining text before it shows the outcome. reset drops waiting text and
 * a waiting ending, so it comes before each new run. Flushes, endings and collapsing report to
 * onLayoutChange_; reset does not.
 */
#include "Translation/Panel/TranslationResultView.h"

#include "Platform/Pasteboard.h"
#include "Translation/Panel/AnimatedGradientTextLabel.h"
#include "Translation/Panel/FrameBudgetQueue.h"
#include "Translation/Panel/PanelErrorText.h"
#include "Translation/Panel/PanelHelpers.h"
#include "Translation/Panel/PanelSymbol.h"
#include "Translation/Panel/PanelTextView.h"
#include "Translation/Panel/TranslationHeaderView.h"
#include "UI/ChromeText.h"
#include "Utilities/Localizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QPixmap chevron(const QWidget& widget, bool collapsed)
{
    // Rendered for the widget's pixel ratio, so a 2x screen gets the 24-pixel drawing at a size of
    // 12.
    return PanelSymbol::icon(collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"),
        PanelColors::secondaryLabel(widget), 12)
        .pixmap(QSize(12, 12), widget.devicePixelRatioF());
}

} // namespace

QString TranslationResultView::providerName(TranslationProviderKind kind)
{
    switch (kind) {
    case TranslationProviderKind::apple:
        return QStringLiteral("Apple Translation");
    case TranslationProviderKind::openai:
        return QStringLiteral("OpenAI");
    case TranslationProviderKind::deepseek:
        return QStringLiteral("DeepSeek");
    case TranslationProviderKind::deepl:
        return QStringLiteral("DeepL");
    case TranslationProviderKind::deeplx:
        return QStringLiteral("DeepLX");
    case TranslationProviderKind::custom:
        return Localizer::string(QStringLiteral("translationProviderCustom"));
    case TranslationProviderKind::claude:
        return QStringLiteral("Claude");
    }
    // Reached when no case matches. The switch has no default label, so compilers can warn about a
    // kind without a case.
    return {};
}

// Without a queue from outside, the card creates its own as a child. The widgets start without a
// parent and get one as the layouts below take them in.
TranslationResultView::TranslationResultView(TranslationProviderKind kind, std::function<void()> onRetry,
    std::function<void()> onLayoutChange, FrameBudgetQueue* updates)
    : kind_(kind)
    , loadingStatusLabel_(new AnimatedGradientTextLabel)
    , errorStatusLabel_(new QLabel)
    , contentStack_(new QWidget)
    , textContainer_(new QWidget)
    , textView_(new PanelTextView)
    , retryButton_(makeSmallButton(Localizer::string(QStringLiteral("ocrRetry"))))
    , copyButton_(new QToolButton)
    , chevronView_(new QLabel)
    , onRetry_(std::move(onRetry))
    , onLayoutChange_(std::move(onLayoutChange))
    , pendingFlush_(new QTimer(this))
    , updates_(updates ? updates : new FrameBudgetQueue(FrameBudgetQueue::defaultBudget, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);

    auto* header = new TranslationHeaderView;
    header->onToggle = [this] { toggleCollapsed(); };
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(makeLabel(providerName(kind), 12, QFont::DemiBold, 0.9));
    headerRow->addStretch(1);
    headerRow->addWidget(retryButton_);
    chevronView_->setFixedSize(14, 14);
    chevronView_->setAlignment(Qt::AlignCenter);
    chevronView_->setPixmap(chevron(*this, false));
    headerRow->addWidget(chevronView_);
    outer->addWidget(header);
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        if (onRetry_) {
            onRetry_();
        }
    });

    auto* content = new QVBoxLayout(contentStack_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(7);
    loadingStatusLabel_->setLabelFont(ChromeText::systemFont(11, QFont::Medium));
    loadingStatusLabel_->setStringValue(Localizer::string(QStringLiteral("ocrTranslating")));
    content->addWidget(loadingStatusLabel_);
    errorStatusLabel_->setTextFormat(Qt::PlainText);
    errorStatusLabel_->setWordWrap(true);
    errorStatusLabel_->setFont(ChromeText::systemFont(11, QFont::Medium));
    QPalette orange = errorStatusLabel_->palette();
    orange.setColor(QPalette::WindowText, PanelColors::failure());
    errorStatusLabel_->setPalette(orange);
    content->addWidget(errorStatusLabel_);
    configureExpandingTextView(textView_);
    // Read-only: an undo history would only keep a second copy of every chunk.
    textView_->document()->setUndoRedoEnabled(false);
    pin(textView_, textContainer_, 0);
    // Text measured before the card had its width wraps too early: measure again at the width it gets.
    textContainer_->installEventFilter(this);
    content->addWidget(textContainer_);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    configureIconButton(copyButton_, QStringLiteral("doc.on.doc"), Localizer::string(QStringLiteral("ocrCopy")));
    footer->addWidget(copyButton_);
    footer->addStretch(1);
    content->addLayout(footer);
    outer->addWidget(contentStack_);
    connect(copyButton_, &QToolButton::clicked, this, [this] { copyTapped(); });

    pendingFlush_->setSingleShot(true);
    pendingFlush_->setTimerType(Qt::PreciseTimer);
    pendingFlush_->setInterval(flushIntervalMs);
    // The timer does not write the text itself but hands the flush to the queue, with the card as
    // the key that cancel and isWaiting use too.
    connect(pendingFlush_, &QTimer::timeout, this, [this] { updates_->run(this, [this] { flushPendingDelta(); }); });

    // Comes last because it touches the widgets set up above; a new card thus starts in the same
    // loading state as a reused one.
    reset();
}

TranslationResultView::~TranslationResultView()
{
    if (updates_) {
        // Queued work captures this card, so it has to be withdrawn before the card is gone.
        updates_->cancel(this);
    }
}

QString TranslationResultView::shownText() const
{
    return textView_->toPlainText();
}

void TranslationResultView::reset()
{
    // Timer and queue may still hold work of the previous run, which would otherwise put its
    // ending on the new one.
    pendingFlush_->stop();
    updates_->cancel(this);
    pendingDelta_.clear();
    ending_.reset();
    loadingStatusLabel_->setStringValue(Localizer::string(QStringLiteral("ocrTranslating")));
    loadingStatusLabel_->show();
    loadingStatusLabel_->startAnimating();
    errorStatusLabel_->clear();
    errorStatusLabel_->hide();
    retryButton_->hide();
    copyButton_->setEnabled(false);
    textView_->clear();
    updateTextHeight();
}

void TranslationResultView::append(const QString& chunk)
{
    if (chunk.isEmpty()) {
        return;
    }
    // Taken before the chunk is added, as it asks whether anything has arrived so far. Say "Hel",
    // "lo" and "you" come in: "Hel" is queued at once, "lo" joins it if that flush is still
    // waiting, and "you", arriving after the flush, starts the timer.
    const bool first = textView_->document()->isEmpty() && pendingDelta_.isEmpty();
    pendingDelta_ += chunk;
    if (first) {
        updates_->run(this, [this] { flushPendingDelta(); });
        return;
    }
    // A flush already waiting in the queue takes this chunk along.
    if (!pendingFlush_->isActive() && !updates_->isWaiting(this)) {
        // Started only when idle: a restart on every chunk would put the flush off for as long as
        // a fast stream lasts.
        pendingFlush_->start();
    }
}

void TranslationResultView::flushPendingDelta()
{
    // An ending flushes too, often with nothing left to write; the text is then not measured
    // again.
    if (pendingDelta_.isEmpty()) {
        return;
    }
    // Emptied before the callback below runs, so a chunk appended from there begins a new batch
    // and nothing is written twice.
    const QString delta = std::exchange(pendingDelta_, QString());
    // A separate cursor, because inserting through the view's own would replace what the user has
    // selected.
    QTextCursor cursor(textView_->document());
    cursor.movePosition(QTextCursor::End);
    // Inside an edit block the cursor skips measuring its new place, which
    // would shape the whole paragraph a second time.
    cursor.beginEditBlock();
    cursor.insertText(delta);
    cursor.endEditBlock();
    updateTextHeight();
    if (onLayoutChange_) {
        onLayoutChange_();
    }
}

bool TranslationResultView::eventFilter(QObject* watched, QEvent* event)
{
    // Only a new width matters, since it changes the wrapping. updateTextHeight sets the
    // container's height itself, and reacting to that resize would measure again for nothing.
    if (watched == textContainer_ && event->type() == QEvent::Resize
        && static_cast<QResizeEvent*>(event)->oldSize().width() != textContainer_->width()) {
        const int before = textHeight_;
        updateTextHeight();
        if (textHeight_ != before && onLayoutChange_) {
            onLayoutChange_();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TranslationResultView::updateTextHeight()
{
    // A container that is not laid out yet can be very narrow, so the width has a lower limit. The
    // height is rounded up to keep the last line whole: 41.2 becomes 42, unless minimumTextHeight
    // is larger.
    const double width = std::max<double>(minimumMeasureWidth, textContainer_->width());
    const double used = textView_->usedHeight(width);
    setTextHeight(std::max(minimumTextHeight, int(std::ceil(used))));
}

void TranslationResultView::setTextHeight(int height)
{
    textHeight_ = height;
    textContainer_->setFixedHeight(height);
}

void TranslationResultView::markSuccess()
{
    end({});
}

void TranslationResultView::markFailure(std::exception_ptr error)
{
    end({ std::move(error) });
}

void TranslationResultView::end(Ending ending)
{
    // The ending writes the remaining text itself, so the delayed flush is no longer needed.
    pendingFlush_->stop();
    ending_ = std::move(ending);
    updates_->run(this, [this] {
        // Relies on ending_ being set. reset, which clears it, therefore cancels the queued step
        // first.
        const Ending pending = *std::exchange(ending_, std::nullopt);
        showEnding(pending);
    });
}

void TranslationResultView::showEnding(const Ending& ending)
{
    // The text goes first: the copy button below is enabled by what the view shows, and a waiting
    // batch would be missing from it.
    flushPendingDelta();
    loadingStatusLabel_->stopAnimating();
    loadingStatusLabel_->hide();
    // The error pointer alone tells the outcomes apart, so a null one given to markFailure ends as
    // a success.
    if (ending.error) {
        errorStatusLabel_->setText(Localizer::string(QStringLiteral("ocrTranslateFailedPrefix")) + QLatin1Char(' ')
            + PanelErrorText::describe(ending.error));
        errorStatusLabel_->show();
        retryButton_->show();
    } else {
        errorStatusLabel_->clear();
        errorStatusLabel_->hide();
    }
    // Depends on the text, not on the outcome: what arrived before a failure can still be copied.
    copyButton_->setEnabled(!shownText().isEmpty());
    if (onLayoutChange_) {
        onLayoutChange_();
    }
}

void TranslationResultView::toggleCollapsed()
{
    isCollapsed_ = !isCollapsed_;
    // Hiding the content does not stop the stream; chunks are still written while the card is
    // collapsed.
    contentStack_->setVisible(!isCollapsed_);
    chevronView_->setPixmap(chevron(*this, isCollapsed_));
    if (onLayoutChange_) {
        onLayoutChange_();
    }
}

// Reads the text back from the view, so the copy matches what is shown. An empty text returns
// before the write, which leaves the clipboard as it was and shows no checkmark.
void TranslationResultView::copyTapped()
{
    const QString text = shownText();
    if (text.isEmpty()) {
        return;
    }
    Pasteboard::general().write({ { PasteboardType::plainText, text.toUtf8() } });
    flashIconButton(copyButton_, QStringLiteral("checkmark"), QStringLiteral("doc.on.doc"));
}
