// The translation and dictionary runs of OCRTranslatePanel: one streaming
// card per usable provider, or one dictionary lookup, and the target choice.
// Answers count only while their run and attempt identities are current.
#include "Platform/CancellationError.h"
#include "Translation/Panel/AnimatedGradientTextLabel.h"
#include "Translation/Panel/DictionaryResultView.h"
#include "Translation/Panel/LanguageNames.h"
#include "Translation/Panel/LanguagePickerView.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "Translation/Panel/PanelErrorText.h"
#include "Translation/Panel/PanelHelpers.h"
#include "Translation/Panel/TranslationResultView.h"
#include "Utilities/Defaults.h"
#include "Utilities/DefaultsLanguage.h"
#include "Utilities/Localizer.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Accepts ASCII letters, both apostrophe forms and the hyphen. Digits and accented letters fail,
// so "café" does not count as a dictionary word and is translated as ordinary text.
bool isWordScalar(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == U'\'' || c == U'\u2019' || c == U'-';
}

// Covers spaces, punctuation and symbols, while letters, digits and combining marks stay.
// Apostrophes and hyphens pass this test as well as isWordScalar, so they survive only between
// other characters of a word: a quoted 'don't' becomes don't.
bool isTrimmedAway(char32_t c)
{
    if (QChar::isSpace(c)) {
        return true;
    }
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

// Trims both ends, then requires every remaining character to be a word character. "(well-known),"
// gives well-known; "two words" fails on the inner space, and "3rd" fails because a digit is
// neither trimmed nor accepted.
std::optional<QString> OCRTranslatePanel::singleDictionaryWord(const QString& text)
{
    // Working on whole code points keeps a character outside the basic plane as one item, so its
    // category is judged correctly and trimming cannot split a surrogate pair.
    const QList<uint> all = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = all.size();
    while (begin < end && isTrimmedAway(all[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmedAway(all[end - 1])) {
        --end;
    }
    // Empty text, or text made of nothing but spaces, punctuation and symbols, has no word.
    if (begin == end) {
        return std::nullopt;
    }
    for (qsizetype i = begin; i < end; ++i) {
        if (!isWordScalar(all[i])) {
            return std::nullopt;
        }
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(all.constData() + begin), end - begin);
}

// Reads the cards from the layout rather than from the map, so they come in the order shown. The
// cast skips a dictionary card, and before the stack exists the list is empty.
QList<TranslationResultView*> OCRTranslatePanel::translationResultViews() const
{
    QList<TranslationResultView*> views;
    if (!translationResultsStack_) {
        return views;
    }
    for (int i = 0; i < translationResultsStack_->count(); ++i) {
        if (auto* view = qobject_cast<TranslationResultView*>(translationResultsStack_->itemAt(i)->widget())) {
            views.append(view);
        }
    }
    return views;
}

// Returns null for a provider without a card in the current run, so callers have to check the
// result.
TranslationResultView* OCRTranslatePanel::translationResultView(TranslationProviderKind kind) const
{
    const auto it = translationResultViews_.find(kind);
    return it == translationResultViews_.end() ? nullptr : it->second;
}

// Chooses between dictionary, translation and the "no text" message. The dictionary needs both its
// setting and a text that is a single word; without either, the text goes to the translation
// cards.
void OCRTranslatePanel::finishOCRAndStartTranslation()
{
    if (!recognizedText_.isEmpty()) {
        const auto word = Defaults::translationDictionaryMode() ? singleDictionaryWord(recognizedText_) : std::nullopt;
        if (word) {
            runDictionary(*word);
        } else {
            runTranslation();
        }
        return;
    }
    // Even with nothing to translate, the earlier run must be stopped and its cards removed, or
    // old answers would stand beside the message.
    cancelTranslationTasks();
    clearTranslationResults();
    showStandardTranslationHeader();
    setTranslationPlaceholder(Localizer::string(QStringLiteral("ocrNoText")));
}

// Starts a new run for the recognised text. The order matters: cancelling may bring the dictionary
// title back on show, so the standard header is restored after it, and the dictionary word is
// forgotten only once the cancelling has used it.
void OCRTranslatePanel::runTranslation()
{
    cancelTranslationTasks();
    clearTranslationResults();
    showStandardTranslationHeader();
    currentDictionaryWord_.reset();
    currentDictionaryProvider_.reset();
    // A target chosen by the user needs no detection, so the cards start at once.
    if (selectedTarget_) {
        startTranslationResults(recognizedText_, *selectedTarget_);
        return;
    }
    // The worker gets copies of the function, the text and the preferred target, so it never reads
    // the panel's fields from its own thread.
    auto resolve = services_.automaticTarget;
    const QString text = recognizedText_;
    const TranslationLanguage preferred = defaultTarget_;
    const quint64 run = translationRunID_;
    translationDirectionTask_ = BackgroundTask<TranslationLanguage>::start(
        [resolve, text, preferred](const CancellationToken&) { return resolve(text, preferred); });
    translationDirectionTask_->onFinished(this, [this, run, text](const BackgroundTask<TranslationLanguage>& task) {
        // A newer run changes translationRunID_, so a late detection result cannot start cards for
        // a text or target that has been replaced.
        if (run != translationRunID_ || task.isCancelled() || dismissed_) {
            return;
        }
        translationDirectionTask_.reset();
        TranslationLanguage target = defaultTarget_;
        try {
            target = task.value();
        } catch (...) {
            // The detection failing leaves the preferred target.
        }
        startTranslationResults(text, target);
    });
}

// Creates one card per usable provider and starts them all; each then succeeds or fails on its
// own. With no usable provider a hint takes the place of the cards.
void OCRTranslatePanel::startTranslationResults(const QString& text, TranslationLanguage target)
{
    setLanguageButtonTitle(languageButtonTitle(target));
    const QList<TranslationProviderKind> kinds = services_.usableKinds();
    if (kinds.isEmpty()) {
        setTranslationPlaceholder(Localizer::string(QStringLiteral("ocrNoProviderTitle")) + QLatin1Char('\n')
            + Localizer::string(QStringLiteral("ocrNoProviderHint")));
        refreshHeight();
        return;
    }
    translationPlaceholderLabel_->hide();
    // Each card's restart callback remembers this run, so a card left over from an earlier run can
    // no longer start a request.
    const quint64 run = translationRunID_;
    for (const TranslationProviderKind kind : kinds) {
        auto* view = new TranslationResultView(
            kind,
            [panel = QPointer<OCRTranslatePanel>(this), kind, target, text, run] {
                if (panel && panel->translationRunID_ == run) {
                    panel->startTranslation(kind, target, text);
                }
            },
            [panel = QPointer<OCRTranslatePanel>(this)] {
                if (panel) {
                    panel->scheduleRefreshHeight();
                }
            },
            cardUpdates_);
        // The card must be registered before startTranslation, which finds it through this map to
        // reset it.
        translationResultViews_[kind] = view;
        addResultCard(view);
        startTranslation(kind, target, text);
    }
    refreshHeight();
}

// Begins one attempt for one provider, for the first request and for a restart from the card
// alike. The other providers' tasks and cards are left alone.
void OCRTranslatePanel::startTranslation(TranslationProviderKind kind, TranslationLanguage target, const QString& text)
{
    // Cancelling does not take back chunks that were already posted; the new attempt identity
    // below is what makes them stale.
    if (const auto it = translationTasks_.find(kind); it != translationTasks_.end()) {
        it->second.cancel();
        translationTasks_.erase(it);
    }
    if (TranslationResultView* view = translationResultView(kind)) {
        view->reset();
    }
    const quint64 run = translationRunID_;
    // Run and attempt identities come from one rising counter. If the first attempt has 12 and a
    // restart gets 15, a chunk still carrying 12 is dropped although the run is the same.
    const quint64 attempt = nextIdentity_++;
    translationAttemptIDs_[kind] = attempt;

    // Shared ownership lets the task's function hold the stream for as long as it runs.
    std::shared_ptr<TranslationStream> stream
        = services_.streamTranslation(text, target, kind, appleTranslationProvider_.get());
    const MainThread::Delivery delivery(this);
    auto panel = QPointer<OCRTranslatePanel>(this);
    BackgroundTask<bool> task
        = BackgroundTask<bool>::start([stream, delivery, panel, kind, run, attempt](const CancellationToken& token) {
              // The worker only posts chunks. The panel and the card are touched inside the posted
              // function, where the identities are checked at the moment of delivery, so a chunk
              // that waited through a restart is not appended to the reset card.
              while (const std::optional<QString> chunk = stream->next(token)) {
                  delivery.post([panel, kind, run, attempt, chunk = *chunk] {
                      if (panel && panel->isCurrentTranslation(kind, run, attempt)) {
                          if (TranslationResultView* view = panel->translationResultView(kind)) {
                              view->append(chunk);
                          }
                      }
                  });
              }
              // The value itself means nothing; ending without an exception is what marks success.
              return true;
          });
    task.onFinished(this, [this, kind, run, attempt](const BackgroundTask<bool>& finished) {
        if (!isCurrentTranslation(kind, run, attempt)) {
            return;
        }
        TranslationResultView* view = translationResultView(kind);
        if (!view) {
            return;
        }
        try {
            // Called for its exception: a failure in the worker surfaces here and leads to the
            // catch block, and otherwise the card is marked as done.
            finished.value();
            view->markSuccess();
        } catch (...) {
            const auto error = std::current_exception();
            // A cancelled request is no failure to show, so the card stays as it is.
            if (PanelErrorText::isCancellation(error)) {
                return;
            }
            view->markFailure(error);
        }
        scheduleRefreshHeight();
    });
    // The handle is kept so that a restart or a new run can cancel this attempt.
    translationTasks_.insert_or_assign(kind, task);
}

// Tells whether an answer may still reach its card: the panel is open, the run is unchanged and
// the attempt is the provider's latest. After cancelTranslationTasks no attempt is recorded, so
// older answers fail on both identities.
bool OCRTranslatePanel::isCurrentTranslation(TranslationProviderKind kind, quint64 runID, quint64 attemptID) const
{
    if (dismissed_ || translationRunID_ != runID) {
        return false;
    }
    const auto it = translationAttemptIDs_.find(kind);
    return it != translationAttemptIDs_.end() && it->second == attemptID;
}

// Stops detection, translations and the dictionary lookup together. New run identities are drawn
// as well, so a callback that still arrives after its task was cancelled is ignored.
void OCRTranslatePanel::cancelTranslationTasks()
{
    if (translationDirectionTask_) {
        translationDirectionTask_->cancel();
        translationDirectionTask_.reset();
    }
    translationRunID_ = nextIdentity_++;
    for (auto& [kind, task] : translationTasks_) {
        task.cancel();
    }
    translationTasks_.clear();
    translationAttemptIDs_.clear();
    if (dictionaryTask_) {
        dictionaryTask_->cancel();
        dictionaryTask_.reset();
    }
    dictionaryRunID_ = nextIdentity_++;
    // Stops the title's animation for a lookup that will not finish. This also puts the dictionary
    // title on show, so callers set the header they want afterwards.
    if (currentDictionaryWord_ && dictionaryTitleLabel_) {
        setDictionaryTitle(*currentDictionaryWord_, false);
    }
}

// Forgets the card pointers first, because the widgets behind them are about to go. Must follow or
// accompany a cancel, so that running tasks do not work for cards that are gone.
void OCRTranslatePanel::clearTranslationResults()
{
    translationResultViews_.clear();
    dictionaryResultView_ = nullptr;
    if (!translationResultsStack_) {
        return;
    }
    while (QLayoutItem* item = translationResultsStack_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hiding takes the card off the screen now, while the deletion waits for the event
            // loop, so a card whose own callback led here is not destroyed under it.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, and deleting that item does not delete its widget.
        delete item;
    }
}

void OCRTranslatePanel::addResultCard(QWidget* card)
{
    translationResultsStack_->addWidget(card);
    // A layout shows a widget added to a shown panel only on the next pass of
    // the event loop, and measures it as absent until then: the height the
    // panel takes now must count the card.
    card->show();
}

// Shows one dictionary card in place of the translation cards. The language button is hidden for
// this mode; showStandardTranslationHeader brings it back.
void OCRTranslatePanel::runDictionary(const QString& word)
{
    cancelTranslationTasks();
    clearTranslationResults();
    dictionaryRunID_ = nextIdentity_++;
    currentDictionaryWord_ = word;
    currentDictionaryProvider_.reset();
    setDictionaryTitle(word, true);
    translationLanguageButton_->hide();

    std::optional<TranslationProviderKind> provider;
    // Takes the first usable provider that is not a direct translation API, so the user's order
    // still decides. If the list holds a direct one and then two others, the first of those two is
    // used.
    for (const TranslationProviderKind kind : services_.usableKinds()) {
        if (!isDirectTranslationAPI(kind)) {
            provider = kind;
            break;
        }
    }
    if (!provider) {
        // No lookup will start, so the title animation begun above has to be ended here.
        dictionaryTitleLabel_->stopAnimating();
        setTranslationPlaceholder(Localizer::string(QStringLiteral("dictionaryNoProviderTitle")) + QLatin1Char('\n')
            + Localizer::string(QStringLiteral("dictionaryNoProviderHint")));
        refreshHeight();
        return;
    }
    currentDictionaryProvider_ = provider;
    translationPlaceholderLabel_->hide();
    auto panel = QPointer<OCRTranslatePanel>(this);
    // The first callback reads word, provider and target from the panel when it is invoked, not
    // when the card is made, so a repeated lookup follows the current choice.
    dictionaryResultView_ = new DictionaryResultView(
        [panel] {
            if (panel && panel->currentDictionaryProvider_ && panel->currentDictionaryWord_) {
                panel->startDictionary(*panel->currentDictionaryProvider_, *panel->currentDictionaryWord_,
                    panel->selectedTarget_.value_or(panel->defaultTarget_));
            }
        },
        [panel] {
            if (panel) {
                panel->scheduleRefreshHeight();
            }
        },
        services_.makeSpeaker ? services_.makeSpeaker() : nullptr);
    addResultCard(dictionaryResultView_);
    startDictionary(*provider, word, selectedTarget_.value_or(defaultTarget_));
    refreshHeight();
}

// Runs one lookup into the existing card, replacing any lookup still under way. Both the first
// request and a repeat from the card come through here.
void OCRTranslatePanel::startDictionary(TranslationProviderKind kind, const QString& word, TranslationLanguage target)
{
    if (dictionaryTask_) {
        dictionaryTask_->cancel();
        dictionaryTask_.reset();
    }
    if (dictionaryResultView_) {
        dictionaryResultView_->reset();
    }
    currentDictionaryWord_ = word;
    setDictionaryTitle(word, true);
    // The fresh identity makes the answer of the lookup cancelled above stale, even for the same
    // word.
    const quint64 lookup = nextIdentity_++;
    dictionaryRunID_ = lookup;
    auto lookUp = services_.lookUpDictionaryEntry;
    dictionaryTask_ = BackgroundTask<DictionaryEntry>::start(
        [lookUp, word, target, kind](const CancellationToken& token) { return lookUp(word, target, kind, token); });
    dictionaryTask_->onFinished(this, [this, lookup](const BackgroundTask<DictionaryEntry>& task) {
        if (lookup != dictionaryRunID_ || dismissed_ || task.isCancelled()) {
            return;
        }
        dictionaryTask_.reset();
        try {
            // value throws on failure, so the title and card below are updated only with a real
            // entry; the catch block ends the animation for failures.
            const DictionaryEntry entry = task.value();
            setDictionaryTitle(currentDictionaryWord_.value_or(QString()), false);
            if (dictionaryResultView_) {
                dictionaryResultView_->show(entry);
            }
        } catch (...) {
            const auto error = std::current_exception();
            if (PanelErrorText::isCancellation(error)) {
                return;
            }
            setDictionaryTitle(currentDictionaryWord_.value_or(QString()), false);
            if (dictionaryResultView_) {
                dictionaryResultView_->markFailure(error);
            }
        }
        refreshHeight();
    });
}

// Swaps the dictionary title for the standard one, the reverse of setDictionaryTitle. The check on
// the title label stands for the whole header, so a call before it is built does nothing.
void OCRTranslatePanel::showStandardTranslationHeader()
{
    if (!translationTitleLabel_) {
        return;
    }
    dictionaryTitleLabel_->stopAnimating();
    dictionaryTitleLabel_->hide();
    translationTitleLabel_->setText(Localizer::string(QStringLiteral("screenshotTranslationHeader")));
    translationTitleLabel_->show();
    translationLanguageButton_->show();
}

// Takes over the header for a dictionary word; the animation runs while a lookup is pending.
void OCRTranslatePanel::setDictionaryTitle(const QString& title, bool isAnimating)
{
    translationTitleLabel_->hide();
    dictionaryTitleLabel_->show();
    dictionaryTitleLabel_->setStringValue(title);
    if (isAnimating) {
        dictionaryTitleLabel_->startAnimating();
    } else {
        dictionaryTitleLabel_->stopAnimating();
    }
}

// Shows a message where the cards would be. The colour is worked out on each call, so it fits the
// panel's look at that time.
void OCRTranslatePanel::setTranslationPlaceholder(const QString& text)
{
    if (!translationPlaceholderLabel_) {
        return;
    }
    translationPlaceholderLabel_->setText(text);
    QPalette palette = translationPlaceholderLabel_->palette();
    palette.setColor(QPalette::WindowText, PanelColors::secondaryLabel(*this));
    translationPlaceholderLabel_->setPalette(palette);
    translationPlaceholderLabel_->show();
}

void OCRTranslatePanel::setLanguageButtonTitle(const QString& title)
{
    // What the translation card's header leaves beside its whole title and
    // the room kept for the pin button.
    const int inner = panelWidth_ - 2 * padding - 2 * cardInset;
    const int beside = translationTitleLabel_->sizeHint().width() + 8 + 18 + 4;
    // The whole title is set first so the button's size hint can be measured with it; hint minus
    // text width gives the button's own frame. With 300 inside, 130 beside, a hint of 200 and a
    // text of 180, the frame takes 20 and 150 remain, so the title is cut. The lower bound of 0
    // covers a panel with no room left.
    translationLanguageButton_->setText(title);
    const QFontMetrics metrics(translationLanguageButton_->font());
    const int chrome = translationLanguageButton_->sizeHint().width() - metrics.horizontalAdvance(title);
    const QString shown = metrics.elidedText(title, Qt::ElideRight, std::max(0, inner - beside - chrome));
    translationLanguageButton_->setText(shown);
    // The whole title is offered as a tooltip only when the button shows a shortened one.
    translationLanguageButton_->setToolTip(shown == title ? QString() : title);
}

// A language chosen by the user wins over the argument. In automatic mode the title names the
// target once it is known, and just the automatic label before that.
QString OCRTranslatePanel::languageButtonTitle(std::optional<TranslationLanguage> target) const
{
    const AppLanguage interface = Defaults::language();
    if (selectedTarget_) {
        return Localizer::string(QStringLiteral("screenshotTranslationLanguageButton"))
            .arg(LanguageNames::name(*selectedTarget_, interface));
    }
    const QString automatic = Localizer::string(QStringLiteral("screenshotTranslationAutomatic"));
    if (!target) {
        return automatic;
    }
    return automatic + QStringLiteral(" \u00B7 ")
        + Localizer::string(QStringLiteral("screenshotTranslationLanguageButton"))
              .arg(LanguageNames::name(*target, interface));
}

// Opens the language picker centred under the button. Any popover still open is closed first, so
// there is one at a time.
void OCRTranslatePanel::languageTapped()
{
    closeLanguagePopover();
    auto* popover = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    auto panel = QPointer<OCRTranslatePanel>(this);
    auto* picker = new LanguagePickerView(selectedTarget_, [panel](std::optional<TranslationLanguage> value) {
        if (!panel) {
            return;
        }
        panel->closeLanguagePopover();
        panel->selectTargetLanguage(value);
    });
    layout->addWidget(picker);
    popover->adjustSize();
    const QRect button(translationLanguageButton_->mapToGlobal(QPoint(0, 0)), translationLanguageButton_->size());
    QPoint origin(button.center().x() - popover->width() / 2, button.bottom() + 4);
    const QRect screen = visibleArea();
    // Flips the popover above the button when it would pass the lower screen edge. With the button
    // from 676 to 700, a height of 200 and a screen bottom of 899, 704 + 200 is too low, so it
    // starts at 676 - 4 - 200 = 472.
    if (origin.y() + popover->height() > screen.bottom()) {
        origin.setY(button.top() - 4 - popover->height());
    }
    // The inner maximum keeps the clamp's bounds in order when the popover is wider than the
    // screen; it then lines up with the left edge.
    origin.setX(std::clamp(origin.x(), screen.left(), std::max(screen.left(), screen.right() - popover->width())));
    popover->move(origin);
    languagePopover_ = popover;
    popover->show();
}

void OCRTranslatePanel::closeLanguagePopover()
{
    if (languagePopover_) {
        QWidget* popover = languagePopover_.data();
        // Cleared before closing, so a nested call during the close finds no popover to close
        // again.
        languagePopover_.clear();
        popover->close();
    }
}

// Stores the choice, where no value means automatic, and translates the text again. Picking the
// current choice changes nothing and keeps the answers already shown.
void OCRTranslatePanel::selectTargetLanguage(std::optional<TranslationLanguage> target)
{
    if (target == selectedTarget_) {
        return;
    }
    selectedTarget_ = target;
    Defaults::setTranslationTargetLanguage(target);
    // No target is passed because an automatic one is not known yet; startTranslationResults sets
    // the title again once it is.
    setLanguageButtonTitle(languageButtonTitle(std::nullopt));
    if (!recognizedText_.isEmpty()) {
        runTranslation();
    }
}
