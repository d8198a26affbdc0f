#pragma once

#include "Settings/PermissionGuidePanel.h"
#include "Settings/SettingsPane.h"
#include "Settings/SettingsServices.h"

#include <QPointer>

#include <functional>

class QLabel;
class HoverButton;
class PermissionMonitor;
class StatusBadge;

// What the desktop grants the program: input (hot keys, the double tap),
// reading the screen and a microphone. Probed off the main thread, again
// and again while the view polls; the badges show the last answer.
class PermissionsPane final : public SettingsPane {
    Q_OBJECT
public:
    PermissionsPane(const SettingsServices& services, QWidget* parent = nullptr);
    ~PermissionsPane() override;

    // Probes anew; the badges follow when the answer comes, then `then` runs
    // (not at all when the polling stopped in between). Tells whoever listens.
    void refreshPermissionStatus(std::function<void()> then = {});
    // The last answer; all missing until the first.
    const PermissionState& state() const;
    bool hasAnswer() const;
    bool microphoneGranted() const;
    bool bothGranted() const { return state().accessibility && state().screenCapture; }
    // Probes at once and then every refresh interval while on.
    void setPolling(bool polling);
    bool isPolling() const;
    // Closes the guidance panel if it is open.
    void closeGuide();
    PermissionGuidePanel* guide() const { return guide_; }

    void refreshLocalization() override;

    StatusBadge* accessibilityBadge() const { return accessibilityBadge_; }
    StatusBadge* screenRecordingBadge() const { return screenRecordingBadge_; }
    StatusBadge* microphoneBadge() const { return microphoneBadge_; }
    HoverButton* accessibilityRow() const { return accessibilityRow_; }
    HoverButton* microphoneRow() const { return microphoneRow_; }

Q_SIGNALS:
    void statusRefreshed();

private:
    HoverButton* makePermissionRow(const char* nameKey, const char* descriptionKey, StatusBadge** badge);
    void showStatus();
    QStringList explanationLines() const;
    void startPermissionFlow(QWidget* source);
    void openMicrophoneSettings();

    SettingsServices services_;
    PermissionMonitor* monitor_;
    StatusBadge* accessibilityBadge_ = nullptr;
    StatusBadge* screenRecordingBadge_ = nullptr;
    StatusBadge* microphoneBadge_ = nullptr;
    HoverButton* accessibilityRow_ = nullptr;
    HoverButton* screenRecordingRow_ = nullptr;
    HoverButton* microphoneRow_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPointer<PermissionGuidePanel> guide_;
};
