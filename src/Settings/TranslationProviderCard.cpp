/*
 * Shows and edits the settings of one translation provider: order arrows, a switch, and for all
 * kinds but apple the key, model and endpoint fields. Fields are filled from
 * TranslationConfigStore, with the key arriving later through keychainWork_; keyKnown_ records
 * whether the key field can be taken as the user's intent. The save button stores first and only
 * then tests the provider in the background, and the result comes back to the card as a button
 * flash and, on failure, an alert. Widgets a kind lacks stay null, so methods shared by the kinds
 * check for them.
 */
#include "Settings/TranslationProviderCard.h"

#include "Platform/BackgroundTask.h"
#include "Platform/NotificationCenter.h"
#include "Settings/LocalizedTexts.h"
#include "Settings/PasteableTextField.h"
#include "Settings/RevealableSecureField.h"
#include "Settings/SettingsStyle.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/TranslationFailureText.h"
#include "Translation/Panel/PanelErrorText.h"
#include "Translation/Panel/TranslationResultView.h"
#include "Translation/TranslationConfigStore.h"
#include "Translation/TranslationService.h"
#include "UI/AlertText.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kFlashMs = 1200;

QString endpointPlaceholder(TranslationProviderKind kind)
{
    // Kinds without a case of their own show the default endpoint as a hint; for deepl the hint is
    // an explanation and not a usable address.
    switch (kind) {
    case TranslationProviderKind::deepl:
        return QStringLiteral("Auto: api-free.deepl.com for :fx keys");
    case TranslationProviderKind::deeplx:
        return QStringLiteral("https://api.deeplx.org/{{apiKey}}/translate");
    case TranslationProviderKind::custom:
        return QStringLiteral("https://api.example.com/v1/chat/completions");
    default:
        return TranslationConfig::defaultEndpoint(kind);
    }
}

QString modelPlaceholder(TranslationProviderKind kind)
{
    return kind == TranslationProviderKind::custom ? QStringLiteral("e.g. gpt-4o-mini")
                                                   : TranslationConfig::defaultModel(kind);
}

QLabel* rowLabel(QWidget* parent)
{
    QLabel* label = SettingsStyle::label(QString(), 11, QFont::Normal, SettingsStyle::white(0.74), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(110);
    return label;
}

} // namespace

TranslationProviderCard::TranslationProviderCard(TranslationProviderKind kind, QWidget* parent)
    : CardView(parent)
    , kind_(kind)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    title_ = SettingsStyle::primaryLabel(QString(), this);
    header->addWidget(title_);
    header->addStretch(1);
    moveUp_ = new QToolButton(this);
    moveUp_->setText(QStringLiteral("\u2303"));
    moveDown_ = new QToolButton(this);
    moveDown_->setText(QStringLiteral("\u2304"));
    for (QToolButton* arrow : { moveUp_, moveDown_ }) {
        arrow->setAutoRaise(true);
        arrow->setFixedSize(24, 24);
        header->addWidget(arrow);
    }
    enable_ = new SettingsSwitch(this);
    // Set before toggled is connected below, so showing the stored state does not run
    // switchToggled and save anything.
    enable_->setChecked(TranslationConfigStore::isEnabled(kind));
    header->addWidget(enable_);
    stack->addLayout(header);

    body_ = new QWidget(this);
    auto* bodyStack = new QVBoxLayout(body_);
    bodyStack->setContentsMargins(0, 0, 0, 0);
    bodyStack->setSpacing(10);
    if (kind == TranslationProviderKind::apple) {
        appleSubtitle_ = SettingsStyle::label(QString(), 11, QFont::Normal, SettingsStyle::white(0.62), body_);
        appleSubtitle_->setWordWrap(true);
        bodyStack->addWidget(appleSubtitle_);
    } else {
        // Takes the label pointer by reference and fills in the member; the texts follow in
        // refreshLocalization at the end of the constructor.
        const auto addRow = [&](QLabel*& label, QWidget* field) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            label = rowLabel(body_);
            row->addWidget(label);
            field->setMinimumWidth(220);
            row->addWidget(field, 1);
            bodyStack->addLayout(row);
        };
        apiKey_ = new RevealableSecureField(body_);
        apiKey_->setPlaceholderText(QStringLiteral("API key"));
        addRow(apiKeyLabel_, apiKey_);
        // Direct translation APIs have no model to choose, so model_ and modelLabel_ stay null for
        // them.
        if (!isDirectTranslationAPI(kind)) {
            model_ = new PasteableTextField(PasteableTextField::Kind::plain, body_);
            model_->setPlaceholderText(modelPlaceholder(kind));
            addRow(modelLabel_, model_);
        }
        endpoint_ = new PasteableTextField(PasteableTextField::Kind::plain, body_);
        endpoint_->setPlaceholderText(endpointPlaceholder(kind));
        addRow(endpointLabel_, endpoint_);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        clear_ = new QPushButton(body_);
        save_ = new QPushButton(body_);
        buttons->addWidget(clear_);
        buttons->addWidget(save_);
        bodyStack->addLayout(buttons);
        connect(save_, &QPushButton::clicked, this, [this] { saveTapped(); });
        connect(clear_, &QPushButton::clicked, this, [this] { clearTapped(); });
        // Needs the three fields to exist already, as it writes to them at once.
        loadFromStore();
    }
    stack->addWidget(body_);
    connect(moveUp_, &QToolButton::clicked, this, [this] {
        if (onMoveUp) {
            onMoveUp(kind_);
        }
    });
    connect(moveDown_, &QToolButton::clicked, this, [this] {
        if (onMoveDown) {
            onMoveDown(kind_);
        }
    });
    connect(enable_, &QAbstractButton::toggled, this, [this](bool on) { switchToggled(on); });
    setExpanded(kind == TranslationProviderKind::apple || TranslationConfigStore::isEnabled(kind));
    refreshLocalization();
}

QMessageBox* TranslationProviderCard::failureAlert() const
{
    // A closed alert can exist for a moment before its deferred deletion, so visibility is checked
    // as well as the pointer.
    return failureAlert_ && failureAlert_->isVisible() ? failureAlert_.data() : nullptr;
}

void TranslationProviderCard::refreshLocalization()
{
    title_->setText(TranslationResultView::providerName(kind_));
    moveUp_->setToolTip(localized("translationMoveUp"));
    moveUp_->setAccessibleName(localized("translationMoveUp"));
    moveDown_->setToolTip(localized("translationMoveDown"));
    moveDown_->setAccessibleName(localized("translationMoveDown"));
    // The apple card has none of the widgets below, so going on would dereference null pointers.
    if (appleSubtitle_) {
        appleSubtitle_->setText(localized("translationAppleSubtitle"));
        return;
    }
    apiKeyLabel_->setText(localized(isAPIKeyRequired(kind_) ? "translationApiKey" : "translationApiKeyOptional"));
    if (modelLabel_) {
        modelLabel_->setText(localized("translationModel"));
    }
    endpointLabel_->setText(
        localized(kind_ == TranslationProviderKind::custom ? "translationEndpoint" : "translationEndpointOptional"));
    // While a test runs the button is disabled and shows the testing text, which a language change
    // must not replace; testFinished sets the next text.
    if (save_->isEnabled()) {
        save_->setText(localized("translationSave"));
    }
    clear_->setText(localized("translationClear"));
}

void TranslationProviderCard::setExpanded(bool expanded)
{
    // Remembered separately because isVisible() on the body is also false whenever a parent is
    // hidden, which would make the next press toggle the wrong way.
    expanded_ = expanded;
    body_->setVisible(expanded);
}

void TranslationProviderCard::mousePressEvent(QMouseEvent* event)
{
    // Presses that no control took land here: the title, labels, a disabled arrow.
    event->accept();
    if (kind_ != TranslationProviderKind::apple) {
        setExpanded(!expanded_);
    }
}

TranslationConfig TranslationProviderCard::currentConfig() const
{
    TranslationConfig config;
    // The key and endpoint fields are created together, so one check covers both. The apple card
    // yields a default config.
    if (apiKey_) {
        config.apiKey = apiKey_->text();
        config.model = model_ ? model_->text() : QString();
        config.endpoint = endpoint_->text();
    }
    return config;
}

void TranslationProviderCard::loadFromStore()
{
    // The settings show at once; the key follows from the keyring, which may
    // be slow to answer.
    const TranslationConfig stored = TranslationConfigStore::storedConfig(kind_);
    apiKey_->setText(stored.apiKey);
    if (model_) {
        model_->setText(stored.model);
    }
    endpoint_->setText(stored.endpoint);
    // Until the keyring has answered, an empty key field means "not loaded yet" and not "no key".
    keyKnown_ = false;
    // The work captures the kind by value and does not touch the card; only the second function,
    // which receives the key, uses the widgets.
    keychainWork_.run<QString>([kind = kind_] { return TranslationConfigStore::load(kind).apiKey; },
        [this](const QString& apiKey) {
            // A save or a clear since then holds what the user meant.
            if (!keyKnown_ && apiKey_->text().isEmpty()) {
                apiKey_->setText(apiKey);
            }
            keyKnown_ = true;
        });
}

void TranslationProviderCard::save(std::function<void(bool saved)> then)
{
    const TranslationConfig config = currentConfig();
    // Config and flag are both read now, so they describe the same moment even if the fields
    // change while the save is under way.
    const bool keyKnown = keyKnown_;
    keychainWork_.run<bool>(
        [config, kind = kind_, keyKnown] {
            return TranslationConfigStore::saveKeepingUnknownKey(config, kind, keyKnown);
        },
        [this, then = std::move(then)](bool saved) {
            // A successful save makes the field's content authoritative, so a key still being
            // loaded no longer overwrites it. A failed save leaves the flag as it was.
            keyKnown_ = keyKnown_ || saved;
            if (then) {
                then(saved);
            }
        });
}

void TranslationProviderCard::switchToggled(bool on)
{
    if (kind_ == TranslationProviderKind::apple) {
        setExpanded(true);
        TranslationConfigStore::setEnabled(on, kind_);
        return;
    }
    if (on) {
        // Stores what is in the fields before enabling; the empty function means the outcome of
        // the save is not reported here.
        save({});
        // Opens the card when the key field is blank, so the user sees where to enter one. The
        // provider is enabled either way.
        if (currentConfig().apiKey.trimmed().isEmpty()) {
            setExpanded(true);
        }
        TranslationConfigStore::setEnabled(true, kind_);
    } else {
        setExpanded(false);
        TranslationConfigStore::setEnabled(false, kind_);
    }
}

void TranslationProviderCard::flashButton(QPushButton* button, const QString& text, const QString& restore)
{
    button->setText(text);
    // The button is the timer's context object, so a button destroyed within the delay cancels the
    // restore.
    QTimer::singleShot(kFlashMs, button, [button, restore] { button->setText(restore); });
}

void TranslationProviderCard::saveTapped()
{
    // The tested config is the one from the moment of the click; later edits to the fields do not
    // reach the test.
    const TranslationConfig config = currentConfig();
    save([this, config](bool saved) {
        if (!saved) {
            // No keyring: the key is stored nowhere else, and the test would not reflect what is kept.
            showTestFailure(localized("translationKeychainSaveFailed"));
            return;
        }
        // A test without a required key could not succeed, so the button only confirms the save.
        // Where the key is optional, a blank one is still tested.
        if (isAPIKeyRequired(kind_) && config.apiKey.trimmed().isEmpty()) {
            flashButton(save_, localized("translationConfigSaved"), localized("translationSave"));
            return;
        }
        startTest(config);
    });
}

void TranslationProviderCard::startTest(const TranslationConfig& config)
{
    // Both buttons stay disabled until testFinished, so no second test or clear can be started
    // from the card meanwhile.
    save_->setEnabled(false);
    clear_->setEnabled(false);
    save_->setText(localized("translationTesting"));
    // The card may be destroyed while the test runs. The guarded pointer travels with the task and
    // is checked only in the function queued to the application object, on the thread that owns
    // the widgets.
    QPointer<TranslationProviderCard> self(this);
    const TranslationProviderKind kind = kind_;
    BackgroundTask<bool>::start([self, kind, config](const CancellationToken&) {
        std::exception_ptr failure = TranslationService::verify(kind, config);
        QMetaObject::invokeMethod(
            qApp,
            [self, failure] {
                if (self) {
                    self->testFinished(failure);
                }
            },
            Qt::QueuedConnection);
        // The test's outcome travels in the queued call; this value merely completes the task.
        return true;
    });
}

void TranslationProviderCard::testFinished(std::exception_ptr failure)
{
    save_->setEnabled(true);
    clear_->setEnabled(true);
    // A null exception pointer means the provider passed.
    if (!failure) {
        flashButton(save_, localized("translationTestPassed"), localized("translationSave"));
        return;
    }
    flashButton(save_, localized("translationTestFailed"), localized("translationSave"));
    showTestFailure(PanelErrorText::describe(failure));
}

void TranslationProviderCard::showTestFailure(const QString& description)
{
    // The summary is taken from the normalized text, so the comparison below is between two
    // cleaned strings: a short single line is shown once, while several lines or a cut line add
    // the full text as details.
    const QString text = TranslationFailureText::normalized(description);
    const QString summary = TranslationFailureText::summary(text);
    auto* alert = new QMessageBox(QMessageBox::Warning, localized("translationTestFailedTitle"),
        localized("translationTestFailedTitle"), QMessageBox::Ok, window());
    // What the service answered is shown as text, never as markup.
    alert->setTextFormat(Qt::PlainText);
    AlertText::setPlainInformativeText(*alert, summary);
    if (text != summary) {
        alert->setDetailedText(text);
    }
    alert->setAttribute(Qt::WA_DeleteOnClose);
    SettingsStyle::applyTo(alert);
    failureAlert_ = alert;
    // open() returns at once, so the alert outlives this call; it deletes itself on closing and
    // failureAlert_ gives access to it until then.
    alert->open();
}

void TranslationProviderCard::clearTapped()
{
    apiKey_->setText(QString());
    if (model_) {
        model_->setText(QString());
    }
    endpoint_->setText(QString());
    // Marks the empty field as intended. Without this, a keyring answer still on its way would
    // find the field empty and put the old key back.
    keyKnown_ = true;
    // The change is announced only after the clear has finished, whatever its result, so observers
    // do not read the store too early.
    keychainWork_.run<bool>([kind = kind_] { return TranslationConfigStore::clear(kind); },
        [](bool) { NotificationCenter::defaultCenter().post(NotificationNames::translationConfigDidChange); });
}
