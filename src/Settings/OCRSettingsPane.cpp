/*
 * Edits the configuration of one text recognition provider at a time, the one in kind_. Choosing a
 * provider stores any waiting edit, switches kind_, fills the fields from the store and then
 * adapts labels and visible rows. Typing restarts a timer whose end calls save, and both loading
 * secrets and saving go through keychainWork_, with their results coming back to the pane later.
 * Those results are checked against kind_, since the user may have moved on. refreshStatus turns
 * the outcome into the status line.
 */
#include "Settings/OCRSettingsPane.h"

#include "Settings/PasteableTextField.h"
#include "Settings/SettingsStyle.h"
#include "Translation/OCRConfigStore.h"
#include "Translation/OCRProviderConfig.h"
#include "Translation/OCRProviderError.h"
#include "Translation/OCRProviderKindInfo.h"
#include "Utilities/Defaults.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace {

// The order is that of the popup's entries: selectProvider turns an index into a kind through this
// list, and refreshLocalization does the reverse. Index 2 is tencent in both directions.
constexpr std::array kKinds { OCRProviderKind::apple, OCRProviderKind::baidu, OCRProviderKind::tencent,
    OCRProviderKind::google, OCRProviderKind::azure, OCRProviderKind::ocrSpace, OCRProviderKind::openAICompatible,
    OCRProviderKind::ollama };

// Titles that are names, shown as they are in every language.
QString providerTitle(OCRProviderKind kind)
{
    switch (kind) {
    case OCRProviderKind::apple:
        return localized("ocrProviderApple");
    case OCRProviderKind::baidu:
        return localized("ocrProviderBaidu");
    case OCRProviderKind::tencent:
        return localized("ocrProviderTencent");
    case OCRProviderKind::google:
        return QStringLiteral("Google Cloud Vision");
    case OCRProviderKind::azure:
        return QStringLiteral("Azure AI Vision");
    case OCRProviderKind::ocrSpace:
        return QStringLiteral("OCR.space");
    case OCRProviderKind::openAICompatible:
        return localized("ocrProviderCompatible");
    case OCRProviderKind::ollama:
        return QStringLiteral("Ollama");
    }
    return {};
}

const char* descriptionKey(OCRProviderKind kind)
{
    switch (kind) {
    case OCRProviderKind::apple:
        return "ocrLocalDescription";
    case OCRProviderKind::openAICompatible:
        return "ocrCompatibleDescription";
    case OCRProviderKind::ollama:
        return "ocrOllamaDescription";
    default:
        return "ocrCloudDescription";
    }
}

QString endpointPlaceholder(OCRProviderKind kind)
{
    switch (kind) {
    case OCRProviderKind::ollama:
    case OCRProviderKind::openAICompatible:
        // The hint is the endpoint that a freshly constructed configuration resolves to for this
        // kind.
        return OCRProviderConfig().resolvedEndpoint(kind);
    case OCRProviderKind::azure:
        return QStringLiteral("https://YOUR-RESOURCE.cognitiveservices.azure.com/computervision/imageanalysis:analyze"
                              "?api-version=2024-02-01&features=read");
    default:
        return {};
    }
}

} // namespace

OCRSettingsPane::OCRSettingsPane(std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : SettingsPane(parent)
    , openUrl_(std::move(openUrl))
    , kind_(Defaults::ocrProviderKind())
    , saveTimer_(new QTimer(this))
{
    stack()->setSpacing(16);
    QVBoxLayout* card = addCard({ 14, 14, 14, 14 }, 16);
    providerPopup_ = makePopup(0);
    auto* providerRow = new QVBoxLayout;
    providerRow->setSpacing(6);
    QLabel* providerTitleLabel = SettingsStyle::label(QString(), 12, QFont::Medium, SettingsStyle::white(0.94), this);
    texts().text(providerTitleLabel, QStringLiteral("ocrProviderLabel"));
    providerRow->addWidget(providerTitleLabel);
    providerRow->addWidget(providerPopup_);
    card->addLayout(providerRow);
    descriptionLabel_ = SettingsStyle::hintLabel(QString(), this);
    card->addWidget(descriptionLabel_);
    // All five rows exist for every provider, and refreshLocalization only shows or hides them.
    // Code that looks up a row by key can therefore rely on finding it.
    for (const char* key : { "apiKey", "secretKey", "endpoint", "model", "region" }) {
        const bool secret
            = QLatin1String(key) == QLatin1String("apiKey") || QLatin1String(key) == QLatin1String("secretKey");
        const Row row = makeRow(
            key, new PasteableTextField(secret ? PasteableTextField::Kind::secure : PasteableTextField::Kind::plain));
        card->addWidget(row.view);
    }
    geometryLabel_ = SettingsStyle::hintLabel(QString(), this);
    card->addWidget(geometryLabel_);
    statusLabel_ = SettingsStyle::label(QString(), 12, QFont::Normal, SettingsStyle::white(0.58), this);
    statusLabel_->setWordWrap(true);
    // Texts from the store are shown, never interpreted.
    statusLabel_->setTextFormat(Qt::PlainText);
    card->addWidget(statusLabel_);
    documentationButton_ = makeSmallButton();
    card->addWidget(documentationButton_, 0, Qt::AlignLeft);

    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(saveDelayMs);
    connect(saveTimer_, &QTimer::timeout, this, [this] { save(); });
    // activated is sent only for a choice by the user. Refilling the popup in refreshLocalization
    // therefore does not switch the provider.
    connect(providerPopup_, &QComboBox::activated, this, [this](int index) { selectProvider(index); });
    connect(documentationButton_, &QPushButton::clicked, this, [this] {
        if (openUrl_) {
            openUrl_(OCRProviderKindInfo::documentationURL(kind_));
        }
    });
    // Filling the fields comes first, because refreshLocalization ends by checking what they hold.
    loadConfig();
    refreshLocalization();
}

OCRSettingsPane::~OCRSettingsPane()
{
    // The field widgets are children that the base class deletes later, and keychainWork_ is still
    // alive in this body, so the last edit can still be read and handed over.
    flushPendingSave();
}

OCRSettingsPane::Row OCRSettingsPane::makeRow(const char* key, PasteableTextField* field)
{
    Row row;
    row.view = new QWidget(this);
    auto* layout = new QVBoxLayout(row.view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    row.title = SettingsStyle::label(QString(), 12, QFont::Medium, SettingsStyle::white(0.94), row.view);
    layout->addWidget(row.title);
    field->setParent(row.view);
    field->setFont(SettingsStyle::font(12, QFont::Normal));
    layout->addWidget(field);
    row.field = field;
    // textEdited is not sent for setText, so filling the fields in loadConfig does not count as an
    // edit and starts no save.
    connect(field, &QLineEdit::textEdited, this, [this] { fieldEdited(); });
    rows_[QLatin1String(key)] = row;
    return row;
}

PasteableTextField* OCRSettingsPane::field(const char* rowKey) const
{
    // An unknown key makes at() throw, so only the five keys from the constructor may be passed.
    return rows_.at(QLatin1String(rowKey)).field;
}

QLabel* OCRSettingsPane::rowLabel(const char* rowKey) const
{
    return rows_.at(QLatin1String(rowKey)).title;
}

QWidget* OCRSettingsPane::row(const char* rowKey) const
{
    return rows_.at(QLatin1String(rowKey)).view;
}

// Reads hidden rows as well, so a value loaded into a field that this provider does not show is
// still passed on when saving.
OCRProviderConfig OCRSettingsPane::config() const
{
    OCRProviderConfig result;
    result.apiKey = field("apiKey")->text();
    result.secretKey = field("secretKey")->text();
    result.endpoint = field("endpoint")->text();
    result.model = field("model")->text();
    result.region = field("region")->text();
    return result.normalized();
}

void OCRSettingsPane::loadConfig()
{
    // The settings show at once; the secrets follow from the keyring, which
    // may be slow to answer.
    const OCRProviderConfig stored = OCRConfigStore::loadStored(kind_);
    field("apiKey")->setText(stored.apiKey);
    field("secretKey")->setText(stored.secretKey);
    field("endpoint")->setText(stored.endpoint);
    field("model")->setText(stored.model);
    field("region")->setText(stored.region);
    // Both flags describe the provider on show, so they start afresh with each load.
    saveFailed_ = false;
    secretsKnown_ = false;
    // The work itself gets only a copy of the kind and does not touch the pane. The fields are
    // filled in the second function, once the result is there.
    keychainWork_.run<OCRProviderConfig>([kind = kind_] { return OCRConfigStore::load(kind); },
        [this, kind = kind_](const OCRProviderConfig& loaded) {
            // Another provider or a save since then holds what the user meant.
            if (kind != kind_ || secretsKnown_) {
                return;
            }
            // Text typed while the keyring was still answering wins; only a field that is still
            // empty takes the loaded value.
            const auto fillIfEmpty = [this](const char* name, const QString& value) {
                if (field(name)->text().isEmpty()) {
                    field(name)->setText(value);
                }
            };
            fillIfEmpty("apiKey", loaded.apiKey);
            fillIfEmpty("secretKey", loaded.secretKey);
            secretsKnown_ = true;
            refreshStatus();
        });
}

void OCRSettingsPane::fieldEdited()
{
    // The keychain may take a moment: store once typing pauses.
    saveTimer_->start();
    refreshStatus();
}

void OCRSettingsPane::flushPendingSave()
{
    // A running timer means an edit is not stored yet. Without one nothing is written, so calling
    // this at any time costs nothing.
    if (saveTimer_->isActive()) {
        saveTimer_->stop();
        save();
    }
}

void OCRSettingsPane::save()
{
    // The fields, the kind and the flag are copied at this moment. The caller may switch the
    // provider right afterwards without changing what is stored.
    keychainWork_.run<bool>(
        [config = config(), kind = kind_, secretsKnown = secretsKnown_] {
            return OCRConfigStore::save(config, kind, secretsKnown);
        },
        [this, kind = kind_](bool saved) {
            // The result of a save for a provider that is no longer shown must not alter the
            // status of the current one.
            if (kind != kind_) {
                return;
            }
            saveFailed_ = !saved;
            // A successful save makes the fields the truth, so a load that answers later leaves
            // them alone. A failed one does not take back what was already known.
            secretsKnown_ = secretsKnown_ || saved;
            refreshStatus();
        });
}

void OCRSettingsPane::selectProvider(int index)
{
    // Qt uses -1 for no entry, and the index is used directly on the list below.
    if (index < 0 || index >= int(kKinds.size())) {
        return;
    }
    // Must come before kind_ changes: save reads both the fields and kind_, so the old provider's
    // keys would otherwise be stored under the new one.
    flushPendingSave();
    kind_ = kKinds[size_t(index)];
    Defaults::setOcrProviderKind(kind_);
    loadConfig();
    refreshLocalization();
}

void OCRSettingsPane::refreshLocalization()
{
    // The base class goes first with its own refresh. The texts below depend on the provider or
    // are built here, so they are set by hand on each call.
    SettingsPane::refreshLocalization();
    providerPopup_->clear();
    for (const OCRProviderKind kind : kKinds) {
        providerPopup_->addItem(providerTitle(kind));
    }
    // Clearing the popup loses its selection, so it is found again from kind_: google, for
    // example, gives index 3.
    const auto found = std::find(kKinds.begin(), kKinds.end(), kind_);
    providerPopup_->setCurrentIndex(found == kKinds.end() ? 0 : int(found - kKinds.begin()));

    const bool tencent = kind_ == OCRProviderKind::tencent;
    // Decides two things: whether the model row is shown, and whether the key field is marked as
    // optional.
    const bool chatModel = OCRProviderKindInfo::needsModel(kind_);
    rowLabel("apiKey")->setText(tencent ? QStringLiteral("SecretId") : QStringLiteral("API Key"));
    rowLabel("secretKey")->setText(tencent ? QStringLiteral("SecretKey") : QStringLiteral("Secret Key"));
    rowLabel("endpoint")->setText(localized("ocrEndpointLabel"));
    rowLabel("model")->setText(localized("ocrModelLabel"));
    rowLabel("region")->setText(localized("ocrRegionLabel"));
    field("apiKey")->setPlaceholderText(chatModel ? localized("ocrOptionalKey") : QString());
    field("endpoint")->setPlaceholderText(endpointPlaceholder(kind_));
    field("model")->setPlaceholderText(localized("ocrVisionModelHint"));
    field("region")->setPlaceholderText(QStringLiteral("ap-guangzhou"));
    row("apiKey")->setVisible(kind_ != OCRProviderKind::apple);
    row("secretKey")->setVisible(OCRProviderKindInfo::needsSecret(kind_));
    row("endpoint")->setVisible(OCRProviderKindInfo::needsEndpoint(kind_));
    row("model")->setVisible(chatModel);
    row("region")->setVisible(tencent);
    descriptionLabel_->setText(localized(descriptionKey(kind_)));
    const bool textOnly = !OCRProviderKindInfo::hasGeometry(kind_);
    geometryLabel_->setText(textOnly ? localized("ocrTextOnlyDescription") : QString());
    geometryLabel_->setVisible(textOnly);
    documentationButton_->setText(localized("ocrDocumentation"));
    refreshStatus();
}

void OCRSettingsPane::refreshStatus()
{
    // A failed save outranks the check of the fields. The message stays until a later save
    // succeeds or a configuration is loaded again.
    if (saveFailed_) {
        // Without a keychain the secret is not stored anywhere else.
        statusLabel_->setText(localized("ocrKeychainSaveFailed"));
        SettingsStyle::setTextColor(statusLabel_, SettingsStyle::systemOrange());
        return;
    }
    // validate reports a problem by throwing, and its description becomes the status text.
    // Returning normally means the fields are acceptable for this provider.
    try {
        config().validate(kind_);
        statusLabel_->setText(localized("ocrSettingsSaved"));
        SettingsStyle::setTextColor(statusLabel_, SettingsStyle::white(0.58));
    } catch (const OCRProviderError& error) {
        statusLabel_->setText(error.errorDescription());
        SettingsStyle::setTextColor(statusLabel_, SettingsStyle::systemOrange());
    }
}
