/*
 * An expandable card that edits, stores and tests the upload settings of one provider kind.
 * Keyring work goes through keychainWork_, whose second function receives the result of the first.
 * A save passes from persistAndTest() through persistFields() and test() to testFinished(). Two
 * pieces of state tie this together: secretsKnown_ tells whether an empty secret input means
 * "none" or "not read yet", and pendingTestToken_ names the one test whose result still counts.
 * Disabling, saving and clearing reset that token, so the result of a test started earlier is
 * ignored.
 */
#include "Settings/ProviderCard.h"

#include "Settings/DefaultProviderBadge.h"
#include "Settings/LocalizedTexts.h"
#include "Settings/LogView.h"
#include "Settings/PasteableTextField.h"
#include "Settings/RevealableSecureField.h"
#include "Settings/SettingsStyle.h"
#include "Settings/SettingsSwitch.h"
#include "Upload/ProviderConfigStore.h"
#include "Upload/UploadBody.h"

#include <QBuffer>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

QPushButton* smallButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFont(SettingsStyle::font(12, QFont::Normal));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// The translated text needs a place marker such as %1, which arg() replaces with the argument.
QString formatted(const char* key, const QString& argument)
{
    return localized(key).arg(argument);
}

} // namespace

// buildBodyStack() sets exactly one of the two pointers, by field.secure; the other must stay
// null, as it decides the branch here and in text() and setText().
QWidget* ProviderCard::Input::widget() const
{
    return secure ? static_cast<QWidget*>(secure) : plain;
}

QString ProviderCard::Input::text() const
{
    return secure ? secure->text() : plain->text();
}

// Const because only the widget behind the pointer changes; this lets loops over const map entries
// call it.
void ProviderCard::Input::setText(const QString& text) const
{
    if (secure) {
        secure->setText(text);
    } else {
        plain->setText(text);
    }
}

ProviderCard::ProviderCard(UploadProviderKind kind, std::vector<ProviderField> fields, QWidget* parent)
    : CardView(parent)
    , kind_(kind)
    , fields_(std::move(fields))
{
    expanded_ = ProviderConfigStore::isEnabled(kind);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 12, 14, 14);
    stack->setSpacing(10);
    // The header has to exist before the body: buildBodyStack() ends in refreshLocalization(),
    // which uses title_ and badge_.
    stack->addWidget(buildHeader());
    bodyContainer_ = new QWidget(this);
    auto* containerLayout = new QVBoxLayout(bodyContainer_);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    body_ = buildBodyStack(fields_);
    containerLayout->addWidget(body_);
    containerLayout->addStretch(1);
    stack->addWidget(bodyContainer_);
    loadFromStore();
    // Set before toggled is connected. The other way round, building the card of an enabled
    // provider would run switchToggled(), which saves the fields and may upload a test image.
    enable_->setChecked(expanded_);
    connect(enable_, &QAbstractButton::toggled, this, [this](bool on) { switchToggled(on); });
    setExpanded(expanded_, false);
    setStatus(TestStatus::untested);
}

ProviderCard::~ProviderCard() = default;

QWidget* ProviderCard::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    title_ = SettingsStyle::primaryLabel(UploadProviderKinds::displayName(kind_), header);
    row->addWidget(title_);
    badge_ = new DefaultProviderBadge(header);
    // An explicit hide() keeps the badge out of sight when the card itself is shown, until
    // something shows the badge.
    badge_->hide();
    row->addWidget(badge_);
    row->addStretch(1);
    enable_ = new SettingsSwitch(header);
    row->addWidget(enable_, 0, Qt::AlignVCenter);
    return header;
}

// Makes a label and an input for each field and files both under field.key, through which the
// other methods find them. Keys must differ: for a repeated key the maps would keep only the later
// row. The returned widget has no parent until the caller adds it to a layout.
QWidget* ProviderCard::buildBodyStack(const std::vector<ProviderField>& fields)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const ProviderField& field : fields) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        QLabel* label = SettingsStyle::label(field.label, 11, QFont::Normal, SettingsStyle::white(0.74), body);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFixedWidth(144);
        row->addWidget(label);
        Input input;
        if (field.secure) {
            input.secure = new RevealableSecureField(body);
            input.secure->setPlaceholderText(field.placeholder);
            // The secure field holds two inner editors, so both get the font for the same look.
            for (PasteableTextField* inner : { input.secure->secureField(), input.secure->plainField() }) {
                inner->setFont(SettingsStyle::font(12, QFont::Normal));
            }
        } else {
            input.plain = new PasteableTextField(PasteableTextField::Kind::plain, body);
            input.plain->setPlaceholderText(field.placeholder);
            input.plain->setFont(SettingsStyle::font(12, QFont::Normal));
        }
        input.widget()->setMinimumWidth(220);
        row->addWidget(input.widget(), 1);
        column->addLayout(row);
        inputs_[field.key] = input;
        fieldLabels_[field.key] = label;
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    pill_ = new StatusPill(body);
    actions->addWidget(pill_);
    actions->addStretch(1);
    clear_ = smallButton(body);
    save_ = smallButton(body);
    setDefault_ = smallButton(body);
    actions->addWidget(clear_);
    actions->addWidget(save_);
    actions->addWidget(setDefault_);
    column->addLayout(actions);
    log_ = new LogView(body);
    column->addWidget(log_);
    connect(clear_, &QPushButton::clicked, this, [this] { clearTapped(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveTapped(); });
    connect(setDefault_, &QPushButton::clicked, this, [this] { setDefaultTapped(); });
    refreshLocalization(fields);
    return body;
}

void ProviderCard::refreshLocalization(const std::vector<ProviderField>& fields)
{
    title_->setText(UploadProviderKinds::displayName(kind_));
    badge_->refreshTitle();
    setDefault_->setText(localized("uploadSetDefaultButton"));
    save_->setText(localized("uploadSaveButton"));
    clear_->setText(localized("uploadClearButton"));
    for (const ProviderField& field : fields) {
        // Labels are matched by key, so the order of the fields does not matter and a key without
        // a label is skipped. The contents of the inputs stay as they are.
        if (const auto found = fieldLabels_.find(field.key); found != fieldLabels_.end()) {
            found->second->setText(field.label);
        }
    }
    if (pill_) {
        pill_->apply(status_);
    }
}

// An unknown key gives the same empty text as a blank field; input() tells them apart by returning
// null.
QString ProviderCard::inputText(const QString& key) const
{
    const auto found = inputs_.find(key);
    return found == inputs_.end() ? QString() : found->second.text();
}

void ProviderCard::setInputText(const QString& key, const QString& text)
{
    if (const auto found = inputs_.find(key); found != inputs_.end()) {
        found->second.setText(text);
    }
}

QWidget* ProviderCard::input(const QString& key) const
{
    const auto found = inputs_.find(key);
    return found == inputs_.end() ? nullptr : found->second.widget();
}

QLabel* ProviderCard::fieldLabel(const QString& key) const
{
    const auto found = fieldLabels_.find(key);
    return found == fieldLabels_.end() ? nullptr : found->second;
}

void ProviderCard::clearLog()
{
    log_->clear();
}

void ProviderCard::showEnabled(bool enabled)
{
    // Keeps toggled from going out, so showing a state does not run switchToggled(): no write to
    // the store, no save and no test upload.
    const QSignalBlocker quiet(enable_);
    enable_->setChecked(enabled);
}

void ProviderCard::setStatus(TestStatus status)
{
    status_ = status;
    pill_->apply(status);
}

// Opens or closes the body by changing the fixed height of bodyContainer_. The open height comes
// from the size hint of body_, as the container's own height is 0 while closed and in between
// during an animation.
void ProviderCard::setExpanded(bool expanded, bool animated)
{
    expanded_ = expanded;
    // A call during an animation replaces it. stop() before the end emits no finished(), so the
    // clean-up of that handler is done here.
    if (expansion_) {
        expansion_->stop();
        expansion_->deleteLater();
        expansion_ = nullptr;
    }
    const int target = expanded ? body_->sizeHint().height() : 0;
    if (!animated || !isVisible()) {
        // An animation cut short leaves its opacity effect on the container; setting null deletes
        // it and brings back full opacity.
        bodyContainer_->setGraphicsEffect(nullptr);
        bodyContainer_->setFixedHeight(target);
        bodyContainer_->setVisible(expanded);
        return;
    }
    auto* opacity = new QGraphicsOpacityEffect(bodyContainer_);
    opacity->setOpacity(bodyContainer_->isVisible() ? (expanded ? 0.0 : 1.0) : 0.0);
    // This deletes any earlier effect, to which the previous animation's handler holds a plain
    // pointer. That animation was stopped above, so the handler does not run again.
    bodyContainer_->setGraphicsEffect(opacity);
    const int from = bodyContainer_->isVisible() ? bodyContainer_->height() : 0;
    bodyContainer_->setFixedHeight(from);
    bodyContainer_->show();
    expansion_ = new QVariantAnimation(this);
    expansion_->setDuration(expandDurationMs);
    expansion_->setEasingCurve(QEasingCurve::InOutQuad);
    expansion_->setStartValue(0.0);
    expansion_->setEndValue(1.0);
    const double startOpacity = opacity->opacity();
    const double endOpacity = expanded ? 1.0 : 0.0;
    connect(expansion_, &QVariantAnimation::valueChanged, this,
        [this, opacity, from, target, startOpacity, endOpacity](const QVariant& value) {
            const double t = value.toDouble();
            // The easing curve is already in t. Closing from 200 to 0 at t = 0.25 gives 200 +
            // qRound(-50) = 150 pixels.
            bodyContainer_->setFixedHeight(from + qRound((target - from) * t));
            opacity->setOpacity(startOpacity + (endOpacity - startOpacity) * t);
        });
    connect(expansion_, &QVariantAnimation::finished, this, [this, target] {
        // The last valueChanged has gone out by now, so the effect it wrote to can be deleted.
        bodyContainer_->setGraphicsEffect(nullptr);
        bodyContainer_->setFixedHeight(target);
        bodyContainer_->setVisible(expanded_);
        expansion_->deleteLater();
        expansion_ = nullptr;
    });
    expansion_->start();
}

void ProviderCard::mousePressEvent(QMouseEvent* event)
{
    // Presses no control took land here: the title, labels, the badge, the
    // pill, a disabled button or empty space.
    event->accept();
    // A press changes only what is shown; whether the provider is enabled stays with the switch.
    setExpanded(!expanded_, true);
}

void ProviderCard::loadFromStore()
{
    // The settings show at once; the secrets follow from the keyring, which
    // may be slow to answer.
    const auto stored = ProviderConfigStore::storedConfig(kind_);
    for (const auto& [key, input] : inputs_) {
        input.setText(stored ? stored->fields.value(key) : QString());
    }
    secretsKnown_ = false;
    keychainWork_.run<ProviderConfigStore::Loaded>([kind = kind_] { return ProviderConfigStore::loadChecked(kind); },
        [this](ProviderConfigStore::Loaded loaded) {
            if (secretsKnown_) {
                // A save or a clear since then holds what the user meant.
                return;
            }
            // secretsKnown_ stays false here, so a later save still looks up the stored secrets
            // instead of taking empty inputs at their word.
            if (loaded.keychainError) {
                log_->append(LogView::Level::error, localized("uploadKeychainUnavailable"));
                return;
            }
            fillEmptySecrets(loaded);
        });
}

// Fills only inputs that are still empty, so a secret typed while the keyring was being read is
// not overwritten. Finding nothing stored is an answer too, hence the flag is set before the
// config is looked at.
void ProviderCard::fillEmptySecrets(const ProviderConfigStore::Loaded& loaded)
{
    secretsKnown_ = true;
    if (!loaded.config) {
        return;
    }
    for (const QString& key : UploadProviderKinds::secretKeys(kind_)) {
        if (const auto found = inputs_.find(key); found != inputs_.end() && found->second.text().isEmpty()) {
            found->second.setText(loaded.config->fields.value(key));
        }
    }
}

// Collects the inputs, saves them on keychainWork_ and passes the outcome to `then`. Values are
// trimmed and blank ones left out, so a field holding only spaces is stored as absent. The inputs
// are read before the work starts, which then needs neither the card nor its widgets.
void ProviderCard::persistFields(std::function<void(bool saved, const ProviderConfigStore::Loaded& stored)> then)
{
    ProviderConfig edited { kind_, {} };
    for (const auto& [key, input] : inputs_) {
        const QString value = input.text().trimmed();
        if (!value.isEmpty()) {
            edited.fields.insert(key, value);
        }
    }
    // Secrets not read yet (a slow or locked keyring): their empty inputs do
    // not mean "no secret", so the stored ones are kept.
    const bool keepStoredSecrets = !secretsKnown_;
    using Outcome = std::pair<bool, ProviderConfigStore::Loaded>;
    keychainWork_.run<Outcome>(
        [edited, keepStoredSecrets]() mutable {
            // Say one secret was typed and another left empty. If the secrets were not read yet,
            // the stored value of the empty one is merged in; if they were, the empty one is saved
            // as no secret.
            if (keepStoredSecrets) {
                const ProviderConfigStore::Loaded current = ProviderConfigStore::loadChecked(edited.kind);
                if (current.keychainError) {
                    // Saving now would drop secrets that could not be read, so the whole save
                    // fails and nothing is written.
                    return Outcome { false, current };
                }
                for (const QString& key : UploadProviderKinds::secretKeys(edited.kind)) {
                    if (!edited.nonEmpty(key) && current.config && current.config->nonEmpty(key)) {
                        edited.fields.insert(key, current.config->fields.value(key));
                    }
                }
            }
            const bool saved = ProviderConfigStore::save(edited);
            // Read back from the store, so that the test which follows uses what was really stored
            // and not what was typed.
            return Outcome { saved, ProviderConfigStore::loadChecked(edited.kind) };
        },
        [this, then = std::move(then)](Outcome outcome) {
            if (outcome.first) {
                fillEmptySecrets(outcome.second);
            }
            if (then) {
                then(outcome.first, outcome.second);
            }
        });
}

// Looks at the inputs, not at the store: a secret the keyring has not delivered yet counts as
// missing, and so does a required key that has no input.
bool ProviderCard::hasMissingRequiredFields() const
{
    for (const QString& key : UploadProviderKinds::requiredKeys(kind_)) {
        const auto found = inputs_.find(key);
        if (found == inputs_.end() || found->second.text().trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

// Turning on stores the flag, opens the card only when something required is missing, and then
// saves and tests in either case.
void ProviderCard::switchToggled(bool on)
{
    ProviderConfigStore::setEnabled(on, kind_);
    if (on) {
        if (hasMissingRequiredFields()) {
            setExpanded(true, true);
        }
        runValidation();
        return;
    }
    // The upload itself goes on; with a null token testFinished() ignores its result.
    pendingTestToken_ = QUuid();
    setStatus(TestStatus::untested);
    log_->append(LogView::Level::info, localized("uploadLogProviderDisabled"));
    setExpanded(false, true);
}

void ProviderCard::saveTapped()
{
    persistAndTest(true);
}

void ProviderCard::runValidation()
{
    persistAndTest(false);
}

void ProviderCard::persistAndTest(bool reportSaved)
{
    // Whatever test was running, its result no longer describes these settings.
    pendingTestToken_ = QUuid();
    persistFields([this, reportSaved](bool saved, const ProviderConfigStore::Loaded& stored) {
        if (!saved) {
            // A save queued before this one may have started its test in the meantime; its result
            // must not replace the invalid status.
            pendingTestToken_ = QUuid();
            setStatus(TestStatus::invalid);
            log_->append(LogView::Level::error, localized("uploadLogKeychainSaveFailed"));
            return;
        }
        if (reportSaved) {
            log_->append(LogView::Level::info, localized("uploadLogConfigSaved"));
        }
        test(stored);
    });
}

// Goes from the cheap checks to the costly one: readable keyring, required keys, the uploader's
// own validation and at last a real upload of a tiny image. The first failure sets the invalid
// status, writes one log line and ends the test.
void ProviderCard::test(const ProviderConfigStore::Loaded& loaded)
{
    if (loaded.keychainError) {
        setStatus(TestStatus::invalid);
        log_->append(LogView::Level::error, localized("uploadKeychainUnavailable"));
        return;
    }
    // With nothing stored, an empty config goes on, so the required keys are reported as missing.
    const ProviderConfig config = loaded.config.value_or(ProviderConfig { kind_, {} });
    QStringList missing;
    for (const QString& key : UploadProviderKinds::requiredKeys(kind_)) {
        if (!config.nonEmpty(key)) {
            missing << key;
        }
    }
    if (!missing.isEmpty()) {
        setStatus(TestStatus::invalid);
        log_->append(LogView::Level::error, formatted("uploadLogMissingFields", missing.join(QStringLiteral(", "))));
        return;
    }
    const UploaderProtocol& uploader = UploadProviderKinds::uploaderType(kind_);
    if (const auto message = uploader.validate(config)) {
        setStatus(TestStatus::invalid);
        log_->append(LogView::Level::error, *message);
        return;
    }
    const auto png = tinyTestPNG();
    if (!png) {
        setStatus(TestStatus::invalid);
        log_->append(LogView::Level::error, localized("uploadTestImageFailed"));
        return;
    }
    setStatus(TestStatus::testing);
    log_->append(LogView::Level::info, localized("uploadLogStartingTest"));
    const QUuid token = QUuid::createUuid();
    // Set before upload() is called, so that an answer given within the call would already find
    // its token.
    pendingTestToken_ = token;
    // The card may be deleted while the upload runs; the pointer is then null and the result is
    // dropped.
    QPointer<ProviderCard> self(this);
    uploader.upload(
        UploadBody::fromData(*png), testFileName, QStringLiteral("image/png"), config, [](double) {},
        [self, token, config](UploaderProtocol::Result result) {
            if (self) {
                // The result goes through withoutCredentials() first, because testFinished()
                // writes the link or the error text to the log.
                self->testFinished(token, UploaderProtocol::withoutCredentials(std::move(result), config));
            }
        });
}

// Accepts only the result of the latest test. If test A is running and a save starts test B, the
// answer to A carries another token and is dropped. A match clears the token, so a second answer
// to the same test is ignored too.
void ProviderCard::testFinished(const QUuid& token, const UploaderProtocol::Result& result)
{
    if (pendingTestToken_.isNull() || pendingTestToken_ != token) {
        return;
    }
    pendingTestToken_ = QUuid();
    if (const QUrl* link = std::get_if<QUrl>(&result)) {
        setStatus(TestStatus::valid);
        log_->append(LogView::Level::success, formatted("uploadLogTestSucceeded", link->toString(QUrl::FullyEncoded)));
        return;
    }
    setStatus(TestStatus::invalid);
    // std::get throws on any other alternative, so a result without a link has to hold an
    // UploadError.
    log_->append(LogView::Level::error, formatted("uploadLogTestFailed", std::get<UploadError>(result).description()));
}

// Empties the inputs at once and clears the store through keychainWork_. Whether this kind is the
// default is noted first and used when the clear has finished.
void ProviderCard::clearTapped()
{
    const bool wasDefault = ProviderConfigStore::defaultUploadProviderKind() == kind_;
    for (const auto& [key, input] : inputs_) {
        input.setText(QString());
    }
    // Empty now means "none": a read still under way will not refill the inputs, and the next save
    // will not merge the old secrets back in.
    secretsKnown_ = true;
    pendingTestToken_ = QUuid();
    setStatus(TestStatus::untested);
    keychainWork_.run<bool>([kind = kind_] { return ProviderConfigStore::clear(kind); },
        [this, wasDefault](bool cleared) {
            if (wasDefault) {
                ProviderConfigStore::setDefaultUploadProviderKind(std::nullopt);
            }
            log_->append(LogView::Level::info, localized("uploadLogConfigCleared"));
            if (!cleared) {
                log_->append(LogView::Level::error, localized("uploadLogKeychainClearFailed"));
            }
        });
}

// The card does not change the default or its badge itself; it only passes its kind to the
// callback, if one is set.
void ProviderCard::setDefaultTapped()
{
    if (onSetDefault) {
        onSetDefault(kind_);
    }
}

std::optional<QByteArray> ProviderCard::tinyTestPNG()
{
    QImage pixel(1, 1, QImage::Format_ARGB32);
    if (pixel.isNull()) {
        return std::nullopt;
    }
    // A fresh image holds whatever the allocator left: the test upload may go
    // to a public bucket, so the pixel is set.
    pixel.fill(Qt::transparent);
    // The buffer writes into this array through a pointer, so the array is declared first and
    // outlives it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Opening or encoding can fail; either gives nullopt, which test() reports as an invalid
    // status.
    if (!buffer.open(QIODevice::WriteOnly) || !pixel.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return bytes;
}
