#pragma once

#include "Platform/OrderedBackgroundWork.h"
#include "Settings/SettingsPane.h"
#include "Utilities/OCRProviderKind.h"

#include <functional>
#include <map>

class PasteableTextField;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
struct OCRProviderConfig;

// The text recognition provider and its keys. Each provider keeps its own
// configuration; edits are stored shortly after typing stops (the secrets go
// to the keychain) and checked at once, without any request.
class OCRSettingsPane final : public SettingsPane {
public:
    // How long typing may pause before the configuration is stored.
    static constexpr int saveDelayMs = 300;

    explicit OCRSettingsPane(std::function<void(const QUrl&)> openUrl, QWidget* parent = nullptr);
    ~OCRSettingsPane() override;

    void refreshLocalization() override;
    // Stores what the fields hold now, if an edit waits to be stored.
    void flushPendingSave();
    // Keychain work of this pane is running or waiting.
    bool isBusy() const { return keychainWork_.isBusy(); }

    OCRProviderKind kind() const { return kind_; }
    QComboBox* providerPopup() const { return providerPopup_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* descriptionLabel() const { return descriptionLabel_; }
    QLabel* geometryLabel() const { return geometryLabel_; }
    PasteableTextField* field(const char* rowKey) const;
    QLabel* rowLabel(const char* rowKey) const;
    QWidget* row(const char* rowKey) const;
    void selectProvider(int index);

private:
    struct Row {
        QWidget* view = nullptr;
        QLabel* title = nullptr;
        PasteableTextField* field = nullptr;
    };

    Row makeRow(const char* key, PasteableTextField* field);
    OCRProviderConfig config() const;
    void loadConfig();
    void save();
    void refreshStatus();
    void fieldEdited();

    std::function<void(const QUrl&)> openUrl_;
    OCRProviderKind kind_;
    QComboBox* providerPopup_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
    QLabel* geometryLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPushButton* documentationButton_ = nullptr;
    std::map<QString, Row> rows_;
    QTimer* saveTimer_ = nullptr;
    bool saveFailed_ = false;
    // The secret fields show what the keychain holds (or what the user meant
    // since): until then an empty field must not remove a stored secret.
    bool secretsKnown_ = false;
    OrderedBackgroundWork keychainWork_ { this };
};
