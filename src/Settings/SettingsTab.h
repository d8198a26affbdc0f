#pragma once

#include <QColor>
#include <QString>

#include <array>

// The tabs of the settings window, in sidebar order.
enum class SettingsTab {
    general,
    shortcuts,
    toolbar,
    capture,
    recording,
    history,
    files,
    upload,
    ocr,
    translation,
    permissions,
    about,
};

namespace SettingsTabs {

inline constexpr std::array all {
    SettingsTab::general,
    SettingsTab::shortcuts,
    SettingsTab::toolbar,
    SettingsTab::capture,
    SettingsTab::recording,
    SettingsTab::history,
    SettingsTab::files,
    SettingsTab::upload,
    SettingsTab::ocr,
    SettingsTab::translation,
    SettingsTab::permissions,
    SettingsTab::about,
};

QString titleKey(SettingsTab tab);
// Looked up on every call.
QString title(SettingsTab tab);
// The tab's icon: a symbol of the interface font.
QString iconGlyph(SettingsTab tab);
QColor iconTint(SettingsTab tab);

} // namespace SettingsTabs
