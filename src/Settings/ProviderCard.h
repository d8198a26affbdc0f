#pragma once

#include "Platform/OrderedBackgroundWork.h"
#include "Settings/CardView.h"
#include "Settings/StatusPill.h"
#include "Upload/ProviderConfig.h"
#include "Upload/ProviderConfigStore.h"
#include "Upload/UploadProviderKind.h"
#include "Upload/UploaderProtocol.h"

#include <QByteArray>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class DefaultProviderBadge;
class LogView;
class PasteableTextField;
class QLabel;
class QPushButton;
class QVariantAnimation;
class RevealableSecureField;
class SettingsSwitch;

// One input row of a provider card.
struct ProviderField {
    QString key;
    QString label;
    QString placeholder;
    bool secure = false;
};

// One upload provider: its name, the default badge and the enable switch in
// the header; below, a row per setting, the test status, Clear, Save and
// Set as Default, and a log. Save stores the settings and uploads a tiny
// image to the provider for real. A press on the card's surface opens or
// closes the body.
class ProviderCard final : public CardView {
public:
    static constexpr int expandDurationMs = 220;
    static inline const QString testFileName = QStringLiteral("vistel-config-test.png");

    ProviderCard(UploadProviderKind kind, std::vector<ProviderField> fields, QWidget* parent = nullptr);
    ~ProviderCard() override;

    UploadProviderKind kind() const { return kind_; }
    std::function<void(UploadProviderKind)> onSetDefault;

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded, bool animated);
    // Stores the trimmed, non-empty values off the main thread (the keyring
    // may be slow), then tells whether every secret was stored (nothing of
    // one that was not reaches the settings file) and what is stored now.
    void persistFields(std::function<void(bool saved, const ProviderConfigStore::Loaded& stored)> then = {});
    void loadFromStore();
    // Keychain work of this card is running or waiting.
    bool isBusy() const { return keychainWork_.isBusy(); }
    void runValidation();
    bool hasMissingRequiredFields() const;
    void refreshLocalization(const std::vector<ProviderField>& fields);
    void clearLog();
    // The switch follows the stored flag, which a first save can set implicitly.
    void showEnabled(bool enabled);
    // A 1 x 1 transparent PNG.
    static std::optional<QByteArray> tinyTestPNG();

    TestStatus status() const { return status_; }
    bool hasPendingTest() const { return !pendingTestToken_.isNull(); }
    QString inputText(const QString& key) const;
    void setInputText(const QString& key, const QString& text);
    QWidget* input(const QString& key) const;
    QLabel* fieldLabel(const QString& key) const;
    QLabel* titleLabel() const { return title_; }
    DefaultProviderBadge* defaultBadge() const { return badge_; }
    QPushButton* setDefaultButton() const { return setDefault_; }
    SettingsSwitch* enableSwitch() const { return enable_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* clearButton() const { return clear_; }
    StatusPill* statusPill() const { return pill_; }
    LogView* logView() const { return log_; }
    QWidget* bodyContainer() const { return bodyContainer_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Input {
        PasteableTextField* plain = nullptr;
        RevealableSecureField* secure = nullptr;
        QWidget* widget() const;
        QString text() const;
        void setText(const QString& text) const;
    };

    QWidget* buildHeader();
    QWidget* buildBodyStack(const std::vector<ProviderField>& fields);
    void setStatus(TestStatus status);
    void switchToggled(bool on);
    void saveTapped();
    void clearTapped();
    void setDefaultTapped();
    void testFinished(const QUuid& token, const UploaderProtocol::Result& result);
    void fillEmptySecrets(const ProviderConfigStore::Loaded& loaded);
    void persistAndTest(bool reportSaved);
    void test(const ProviderConfigStore::Loaded& loaded);

    UploadProviderKind kind_;
    std::vector<ProviderField> fields_;
    std::map<QString, Input> inputs_;
    std::map<QString, QLabel*> fieldLabels_;
    QLabel* title_ = nullptr;
    DefaultProviderBadge* badge_ = nullptr;
    QPushButton* setDefault_ = nullptr;
    SettingsSwitch* enable_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* clear_ = nullptr;
    StatusPill* pill_ = nullptr;
    LogView* log_ = nullptr;
    QWidget* bodyContainer_ = nullptr;
    QWidget* body_ = nullptr;
    QVariantAnimation* expansion_ = nullptr;
    bool expanded_ = false;
    TestStatus status_ = TestStatus::untested;
    QUuid pendingTestToken_;
    // The secret inputs show what the keychain holds (or what the user meant
    // since): until then their empty inputs must not overwrite a secret.
    bool secretsKnown_ = false;
    OrderedBackgroundWork keychainWork_ { this };
};
