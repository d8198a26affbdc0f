#pragma once

#include "Settings/SettingsPane.h"
#include "Settings/SettingsServices.h"

#include <QPointer>

class QLabel;
class QTimer;
class HoverButton;
#include "Settings/PermissionGuidePanel.h"
class StatusBadge;

// What the desktop grants the program: input (hot keys, the double tap),
// reading the screen and a microphone. The state is probed again every
// 1.5 s while the pane's timer runs.
class PermissionsPane final : public SettingsPane {
    Q_OBJECT
public:
    static constexpr int refreshIntervalMs = 1500;

    PermissionsPane(const SettingsServices& services, QWidget* parent = nullptr);
    ~PermissionsPane() override;

    // Probes and redraws the badges; tells whoever listens.
    void refreshPermissionStatus();
    const PermissionState& state() const { return state_; }
    bool microphoneGranted() const;
    bool bothGranted() const { return state_.accessibility && state_.screenCapture; }
    // Stops the timer for good (after the startup dialog launched the program).
    void stopRefreshTimer();
    bool isRefreshTimerActive() const;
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
    void startPermissionFlow(QWidget* source);
    void openMicrophoneSettings();

    SettingsServices services_;
    PermissionState state_;
    StatusBadge* accessibilityBadge_ = nullptr;
    StatusBadge* screenRecordingBadge_ = nullptr;
    StatusBadge* microphoneBadge_ = nullptr;
    HoverButton* accessibilityRow_ = nullptr;
    HoverButton* screenRecordingRow_ = nullptr;
    HoverButton* microphoneRow_ = nullptr;
    QLabel* explanation_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QPointer<PermissionGuidePanel> guide_;
};
