#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One background of the beautify frame: a diagonal two-colour gradient, the
// desktop picture, or nothing. Presets are equal when their ids are.
struct BeautifyPreset {
    QString id;
    QString displayName;
    QColor startColor;
    QColor endColor;
    double angleDegrees = 0;
    bool isWallpaper = false;
    bool isTransparent = false;

    bool operator==(const BeautifyPreset& other) const { return id == other.id; }

    static const BeautifyPreset& transparent();
    static const BeautifyPreset& wallpaper();
    // transparent, wallpaper, then the eight primary gradients.
    static const std::vector<BeautifyPreset>& primaryPresets();
    static const std::vector<BeautifyPreset>& additionalPresets();
    // primaryPresets followed by additionalPresets.
    static const std::vector<BeautifyPreset>& allPresets();

    // Exact, case-sensitive id match in the full catalogue.
    static std::optional<BeautifyPreset> preset(const std::optional<QString>& id);
    // The remembered preset, else transparent.
    static BeautifyPreset defaultPreset();
    // transparent, wallpaper, then up to eight valid preferred gradients with
    // the primary gradients filling the rest.
    static std::vector<BeautifyPreset> toolbarPresets(const QStringList& preferredIDs);
    static QStringList promotedToolbarPresetIDs(const QString& selecting, const QStringList& currentIDs);
    static std::vector<BeautifyPreset> pickerPresets(const std::vector<BeautifyPreset>& excluding);
};
