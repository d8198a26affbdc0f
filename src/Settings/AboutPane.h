/*
 * Declares a settings page whose widgets are all created in the constructor, so the accessors
 * return valid pointers from then on. The public refresh methods redraw from the services' current
 * state and can be called repeatedly.
 */
#pragma once

#include "Settings/CrashLogSource.h"
#include "Settings/SettingsPane.h"
#include "Settings/SettingsServices.h"

#include <optional>

// Only pointers to these classes appear here, so declaring their names is enough.
class QLabel;
class QPlainTextEdit;
class QPushButton;
class HoverButton;

// The program's identity, its update state, links to the project and the
// last crash report.
class AboutPane final : public SettingsPane {
public:
    AboutPane(const SettingsServices& services, QWidget* parent = nullptr);

    // "v" and the version; an em dash when it is not known.
    static QString versionText(const QString& version);

    void refreshUpdateRow();
    void refreshErrorLogStatus();
    void toggleErrorLog();
    void refreshLocalization() override;

    QLabel* versionLabel() const { return version_; }
    QLabel* updateStatusLabel() const { return updateStatus_; }
    QPushButton* updateButton() const { return updateButton_; }
    QLabel* errorLogStatusLabel() const { return errorLogStatus_; }
    QPlainTextEdit* errorLogText() const { return errorLogText_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* revealButton() const { return reveal_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* clearButton() const { return clear_; }
    bool isErrorLogExpanded() const { return expanded_; }

private:
    void buildHeaderCard();
    void buildInfoCard();
    void buildErrorLogCard();
    HoverButton* makeLinkRow(const char* titleKey, const QString& value, const QUrl& url);
    void updateButtonClicked();
    void renderErrorLogContent();
    void showEmptyErrorLog();
    void copyErrorLog();
    void clearErrorLog();

    // The update source, crash logs, workspace and link opener may each be absent; test them
    // before use.
    SettingsServices services_;
    QLabel* version_ = nullptr;
    QLabel* updateStatus_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QLabel* errorLogStatus_ = nullptr;
    QLabel* errorLogChevron_ = nullptr;
    QWidget* errorLogContent_ = nullptr;
    QPlainTextEdit* errorLogText_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* reveal_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* clear_ = nullptr;
    // The newest report found by the last lookup; empty when there was none or the logs were
    // cleared.
    std::optional<CrashLogSource::Entry> errorLogEntry_;
    bool expanded_ = false;
    // True once the text box has been filled, even with the empty message; it never goes back to
    // false.
    bool loaded_ = false;
};
