/*
 * Turns a tab into its localization key, title, icon symbol and tint by reading one static table.
 * The public functions share the lookup in look(), and title() passes the key on to Localizer
 * instead of keeping a text.
 */
#include "Settings/SettingsTab.h"

#include "Utilities/Localizer.h"

namespace {

struct TabLook {
    const char* titleKey;
    const char16_t* glyph;
    float red, green, blue;
};

const TabLook& look(SettingsTab tab)
{
    // Rows are picked by the enum's numeric value, so their order must match SettingsTab: files is
    // 6 and takes the seventh row. A row left out would still compile and leave a null titleKey in
    // the last entry.
    static const std::array<TabLook, SettingsTabs::all.size()> table { {
        { "settingsTabGeneral", u"\u2699", 0.62f, 0.66f, 0.72f },
        { "settingsTabShortcuts", u"\u2328", 0.36f, 0.66f, 0.98f },
        { "settingsTabToolbar", u"\u2630", 0.95f, 0.54f, 0.62f },
        { "settingsGeneralCapture", u"\u25F0", 0.36f, 0.66f, 0.98f },
        { "settingsGeneralRecording", u"\u25C9", 0.95f, 0.54f, 0.62f },
        { "settingsGeneralHistory", u"\u25F7", 0.70f, 0.56f, 0.96f },
        { "settingsGeneralFiles", u"\u25A4", 0.38f, 0.80f, 0.78f },
        { "settingsTabUpload", u"\u2601", 0.99f, 0.72f, 0.32f },
        { "settingsTabOCR", u"\u2338", 0.38f, 0.80f, 0.78f },
        { "settingsTabTranslation", u"\u21C4", 0.38f, 0.80f, 0.78f },
        { "settingsTabPermissions", u"\u2611", 0.36f, 0.78f, 0.50f },
        { "settingsTabAbout", u"\u24D8", 0.70f, 0.56f, 0.96f },
    } };
    return table[static_cast<size_t>(tab)];
}

} // namespace

namespace SettingsTabs {

QString titleKey(SettingsTab tab)
{
    return QLatin1String(look(tab).titleKey);
}

QString title(SettingsTab tab)
{
    return Localizer::string(titleKey(tab));
}

QString iconGlyph(SettingsTab tab)
{
    return QString::fromUtf16(look(tab).glyph);
}

QColor iconTint(SettingsTab tab)
{
    const TabLook& entry = look(tab);
    return QColor::fromRgbF(entry.red, entry.green, entry.blue);
}

} // namespace SettingsTabs
