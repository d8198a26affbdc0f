/*
 * Builds the upload pane from a static table of fields per provider: `rows` describes them,
 * `fields` resolves their labels, and one card is made for each kind. What the cards show about
 * enabled and default providers is read from the configuration store in
 * `refreshDefaultIndicators`. That runs once at construction, again whenever the store's change
 * notification arrives, and after a new default is chosen here. A language change builds the
 * fields anew and hands them to the existing cards.
 */
#include "Settings/UploadSettingsPane.h"

#include "Settings/DefaultProviderBadge.h"
#include "Settings/SettingsSwitch.h"
#include "Upload/ProviderConfigStore.h"
#include "Upload/UploaderProtocol.h"
#include "Utilities/NotificationNames.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Kind = UploadProviderKind;

// The order here is the order of the cards on screen. A kind missing from this list gets no card,
// and `card` then returns null for it.
constexpr std::array kAllKinds { Kind::tencent, Kind::qiniu, Kind::aliyun, Kind::s3, Kind::r2, Kind::custom };

const QString kStars = QStringLiteral("********");
const QString kCdnExample = QStringLiteral("https://cdn.example.com");

// One input of a provider as the table states it, before its label is resolved for the current
// language.
struct Row {
    const char* key;
    const char* label;
    // True when `label` is the text to show, such as "SecretId"; false when it is a key to look
    // up, such as "uploadFieldBucket".
    bool labelIsFixed;
    QString placeholder;
    bool secure;
};

// The sequence within each list is kept by `fields`, so reordering entries here reorders what the
// cards are given.
std::vector<Row> rows(Kind kind)
{
    switch (kind) {
    case Kind::tencent:
        return {
            { "secretId", "SecretId", true, QStringLiteral("AKIDxxxxxxxxxxxxxxxxxxxxxxxx"), false },
            { "secretKey", "SecretKey", true, kStars, true },
            { "bucket", "uploadFieldBucket", false, QStringLiteral("examplebucket-1250000000"), false },
            { "region", "uploadFieldRegion", false, QStringLiteral("ap-shanghai"), false },
            { "path", "uploadFieldPathOptional", false, QStringLiteral("screenshots"), false },
            { "customUrl", "uploadFieldCustomUrlOptional", false, kCdnExample, false },
        };
    case Kind::qiniu:
        return {
            { "accessKey", "AccessKey", true, kStars, false },
            { "secretKey", "SecretKey", true, kStars, true },
            { "bucket", "uploadFieldBucketSpace", false, QStringLiteral("my-bucket"), false },
            { "domain", "uploadFieldPublicDomain", false, kCdnExample, false },
            { "region", "uploadFieldRegionOptional", false, QStringLiteral("z0 / z1 / z2 / na0 / as0 / cn-east-2"),
                false },
            { "path", "uploadFieldPathOptional", false, QStringLiteral("screenshots"), false },
        };
    case Kind::aliyun:
        return {
            { "accessKeyId", "AccessKey Id", true, QStringLiteral("LTAI5txxxxxxxxxxxxxxxxxx"), false },
            { "accessKeySecret", "AccessKey Secret", true, kStars, true },
            { "bucket", "uploadFieldBucket", false, QStringLiteral("my-bucket"), false },
            { "area", "uploadFieldEndpointArea", false, QStringLiteral("oss-cn-hangzhou"), false },
            { "path", "uploadFieldPathOptional", false, QStringLiteral("screenshots"), false },
            { "customUrl", "uploadFieldCustomUrlOptional", false, kCdnExample, false },
        };
    case Kind::s3:
        return {
            { "accessKeyId", "Access Key ID", true, QStringLiteral("AKIAxxxxxxxxxxxxxxxx"), false },
            { "secretAccessKey", "Secret Access Key", true, kStars, true },
            { "bucket", "uploadFieldBucket", false, QStringLiteral("my-bucket"), false },
            { "region", "uploadFieldRegion", false, QStringLiteral("us-east-1"), false },
            { "endpoint", "uploadFieldEndpointOptional", false, QStringLiteral("s3.example.com"), false },
            { "path", "uploadFieldPathOptional", false, QStringLiteral("screenshots"), false },
            { "customUrl", "uploadFieldCustomUrlOptional", false, kCdnExample, false },
        };
    case Kind::r2:
        return {
            { "accessKeyId", "Access Key ID", true, kStars, false },
            { "secretAccessKey", "Secret Access Key", true, kStars, true },
            { "accountId", "uploadFieldAccountId", false, QStringLiteral("Cloudflare Account ID"), false },
            { "bucket", "uploadFieldBucket", false, QStringLiteral("my-bucket"), false },
            { "path", "uploadFieldPathOptional", false, QStringLiteral("screenshots"), false },
            { "customUrl", "uploadFieldCustomUrlOptional", false, QStringLiteral("https://img.example.com"), false },
        };
    case Kind::custom:
        // The headers entry is secure like the secret keys of the other providers, since an
        // authorization token may be typed there.
        return {
            { "endpoint", "uploadFieldCustomEndpoint", false, QStringLiteral("https://example.com/api/upload"), false },
            { "fileField", "uploadFieldCustomFileField", false, QStringLiteral("file"), false },
            { "headers", "uploadFieldCustomHeadersOptional", false, QStringLiteral("Authorization: Bearer <token>"),
                true },
            { "responsePath", "uploadFieldCustomResponsePathOptional", false, QStringLiteral("data.url"), false },
        };
    }
    // Reached only for a value outside the enumerators handled above; such a kind has no fields.
    return {};
}

// An empty optional differs from every kind, so while no default is set, `isUsable` alone decides.
// The current default itself is refused, as choosing it again would change nothing.
bool canBeMadeDefault(Kind kind, std::optional<Kind> currentDefault)
{
    return kind != currentDefault && ProviderConfigStore::isUsable(kind);
}

} // namespace

std::vector<ProviderField> UploadSettingsPane::fields(UploadProviderKind kind)
{
    std::vector<ProviderField> result;
    for (const Row& row : rows(kind)) {
        // Fixed labels are the same in every language, whereas the others depend on the language
        // at the time of the call. The result therefore has to be built again after a language
        // change.
        const QString label = row.labelIsFixed ? QString::fromLatin1(row.label) : localized(row.label);
        result.push_back({ QLatin1String(row.key), label, row.placeholder, row.secure });
    }
    return result;
}

UploadSettingsPane::UploadSettingsPane(QWidget* parent)
    : SettingsPane(parent)
{
    QVBoxLayout* card = addCard({ 14, 2, 14, 2 }, 0);
    // The switch gets its stored value before the signal is connected, so building the pane does
    // not write the setting back.
    markdown_ = makeToggleRow(
        "uploadMarkdownToggleTitle", "uploadMarkdownToggleSubtitle", ProviderConfigStore::copyAsMarkdown());
    card->addWidget(markdown_.row);
    connect(
        markdown_.toggle, &QAbstractButton::toggled, this, [](bool on) { ProviderConfigStore::setCopyAsMarkdown(on); });
    for (const Kind kind : kAllKinds) {
        auto* providerCard = new ProviderCard(kind, fields(kind), this);
        providerCard->onSetDefault = [this](Kind chosen) { setDefault(chosen); };
        stack()->addWidget(providerCard);
        // The layout already has the display order; the map serves lookup by kind and the loops
        // below, which run in the order of the enum values.
        cards_[kind] = providerCard;
    }
    refreshDefaultIndicators();
    // Changes made elsewhere arrive through this notification, so the badges and buttons follow
    // the store without being told by this pane. The token is a member because the callback uses
    // `this`.
    providersObserver_ = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::uploadProvidersDidChange, [this] { refreshDefaultIndicators(); });
}

UploadSettingsPane::~UploadSettingsPane() = default;

ProviderCard* UploadSettingsPane::card(UploadProviderKind kind) const
{
    const auto found = cards_.find(kind);
    return found == cards_.end() ? nullptr : found->second;
}

void UploadSettingsPane::refreshDefaultIndicators()
{
    const std::optional<Kind> currentDefault = ProviderConfigStore::defaultUploadProviderKind();
    // All cards are updated, not just one: a new default takes the badge from the old card and
    // makes that card's button available again if its provider is usable.
    for (const auto& [kind, providerCard] : cards_) {
        providerCard->showEnabled(ProviderConfigStore::isEnabled(kind));
        // With no default set, the comparison is false for each kind and every badge is hidden.
        providerCard->defaultBadge()->setVisible(kind == currentDefault);
        const bool enabled = canBeMadeDefault(kind, currentDefault);
        QPushButton* button = providerCard->setDefaultButton();
        button->setEnabled(enabled);
        // A press on a disabled button falls through to the card, which opens or closes.
        button->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
        // `setGraphicsEffect` deletes the button's previous effect, so a fresh one on each refresh
        // does not leak.
        auto* opacity = new QGraphicsOpacityEffect(button);
        opacity->setOpacity(enabled ? 1.0 : 0.5);
        button->setGraphicsEffect(opacity);
    }
}

void UploadSettingsPane::setDefault(UploadProviderKind kind)
{
    // The store is written first because the refresh reads the default back from it; in the
    // reverse order the badge would stay on the old card.
    ProviderConfigStore::setDefaultUploadProviderKind(kind);
    refreshDefaultIndicators();
    if (ProviderCard* providerCard = card(kind)) {
        providerCard->persistFields();
    }
}

void UploadSettingsPane::clearLogs()
{
    for (const auto& [kind, providerCard] : cards_) {
        providerCard->clearLog();
    }
}

void UploadSettingsPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    // Labels are plain strings once resolved, so each card needs a newly built list to show the
    // new language.
    for (const auto& [kind, providerCard] : cards_) {
        providerCard->refreshLocalization(fields(kind));
    }
}
