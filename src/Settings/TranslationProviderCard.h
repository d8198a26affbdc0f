#pragma once

#include "Platform/OrderedBackgroundWork.h"
#include "Settings/CardView.h"
#include "Translation/TranslationConfig.h"

#include <QPointer>

#include <functional>

class PasteableTextField;
class QLabel;
class QMessageBox;
class QPushButton;
class QToolButton;
class RevealableSecureField;
class SettingsSwitch;

// One translation provider: its name, arrows that move it in the order, the
// switch that enables it, and a body with its key, model and endpoint, Save
// (stores, then runs a test translation off the main thread) and Clear. A
// press on the card's surface opens or closes the body.
class TranslationProviderCard final : public CardView {
public:
    explicit TranslationProviderCard(TranslationProviderKind kind, QWidget* parent = nullptr);

    TranslationProviderKind kind() const { return kind_; }
    std::function<void(TranslationProviderKind)> onMoveUp;
    std::function<void(TranslationProviderKind)> onMoveDown;

    void refreshLocalization();
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

    QToolButton* moveUpButton() const { return moveUp_; }
    QToolButton* moveDownButton() const { return moveDown_; }
    SettingsSwitch* enableSwitch() const { return enable_; }
    RevealableSecureField* apiKeyField() const { return apiKey_; }
    PasteableTextField* modelField() const { return model_; }
    PasteableTextField* endpointField() const { return endpoint_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* clearButton() const { return clear_; }
    // The failed test's alert while it is open.
    QMessageBox* failureAlert() const;
    // Keychain work of this card is running or waiting.
    bool isBusy() const { return keychainWork_.isBusy(); }

    // The button shows a text and, 1.2 s later, the restore text again.
    static void flashButton(QPushButton* button, const QString& text, const QString& restore);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    TranslationConfig currentConfig() const;
    void loadFromStore();
    // Stores the form off the main thread (the keyring may be slow), then
    // tells whether the key was stored.
    void save(std::function<void(bool saved)> then);
    void startTest(const TranslationConfig& config);
    void switchToggled(bool on);
    void saveTapped();
    void clearTapped();
    void testFinished(std::exception_ptr failure);
    void showTestFailure(const QString& description);

    TranslationProviderKind kind_;
    QLabel* title_ = nullptr;
    QToolButton* moveUp_ = nullptr;
    QToolButton* moveDown_ = nullptr;
    SettingsSwitch* enable_ = nullptr;
    QWidget* body_ = nullptr;
    RevealableSecureField* apiKey_ = nullptr;
    PasteableTextField* model_ = nullptr;
    PasteableTextField* endpoint_ = nullptr;
    QLabel* apiKeyLabel_ = nullptr;
    QLabel* modelLabel_ = nullptr;
    QLabel* endpointLabel_ = nullptr;
    QLabel* appleSubtitle_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPointer<QMessageBox> failureAlert_;
    // The key input shows what the keychain holds (or what the user meant
    // since): until then an empty input must not remove a stored key.
    bool keyKnown_ = false;
    OrderedBackgroundWork keychainWork_ { this };
    bool expanded_ = false;
};
