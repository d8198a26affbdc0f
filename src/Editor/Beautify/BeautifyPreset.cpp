/*
 * Holds the fixed catalogue of backgrounds and picks from it the lists for the toolbar and the
 * picker. The catalogue lists are built once, on first use, and ids are resolved by one search
 * over the full catalogue, so an unknown id drops out there. Promoting a selection only reorders
 * ids, in the form that the toolbar list accepts as preferences.
 */
#include "Editor/Beautify/BeautifyPreset.h"

#include "Platform/UserDefaults.h"
#include "Utilities/Localizer.h"

#include <algorithm>

namespace {

// Gradient slots of the sub-toolbar: primary entries minus the two specials.
constexpr int gradientSlots = 8;

// The colours are 0xRRGGBB without alpha, which QColor::fromRgb ignores, so both ends come out
// opaque. Every gradient gets the same 135 degree angle.
BeautifyPreset gradient(const char* id, const char* key, QRgb start, QRgb end)
{
    return BeautifyPreset { QString::fromLatin1(id), Localizer::string(QString::fromLatin1(key)),
        QColor::fromRgb(start), QColor::fromRgb(end), 135, false, false };
}

bool isSpecial(const QString& id)
{
    return id == QLatin1String("transparent") || id == QLatin1String("wallpaper");
}

} // namespace

const BeautifyPreset& BeautifyPreset::transparent()
{
    static const BeautifyPreset preset { QStringLiteral("transparent"),
        Localizer::string(QStringLiteral("beautifyPresetTransparent")), Qt::transparent, Qt::transparent, 0, false,
        true };
    return preset;
}

const BeautifyPreset& BeautifyPreset::wallpaper()
{
    static const BeautifyPreset preset { QStringLiteral("wallpaper"),
        Localizer::string(QStringLiteral("beautifyPresetWallpaper")), Qt::transparent, Qt::transparent, 0, true,
        false };
    return preset;
}

const std::vector<BeautifyPreset>& BeautifyPreset::primaryPresets()
{
    // Built on the first call, so display names are looked up once and keep that wording for the
    // rest of the run. Order matters: defaultPreset falls back to the front entry. The eight
    // gradients are also what lets toolbarPresets fill all its slots when no preference is valid.
    static const std::vector<BeautifyPreset> presets {
        transparent(),
        wallpaper(),
        gradient("peach-blue", "beautifyPresetPeachBlue", 0xFDE8EF, 0xC7D7F2),
        gradient("mint-teal", "beautifyPresetMintTeal", 0xD4F1E5, 0xA7D8C6),
        gradient("peach-pink", "beautifyPresetPeachPink", 0xFDE1D3, 0xF9A8A8),
        gradient("blue-purple", "beautifyPresetBluePurple", 0xC9D6FF, 0xE2B0FF),
        gradient("warm-orange", "beautifyPresetWarmOrange", 0xFEF3C7, 0xFBBF85),
        gradient("teal-pink", "beautifyPresetTealPink", 0xA8EDEA, 0xFED6E3),
        gradient("deep-purple", "beautifyPresetDeepPurple", 0x667EEA, 0x764BA2),
        gradient("neutral-gray", "beautifyPresetNeutralGray", 0xE9ECEF, 0xCED4DA),
    };
    return presets;
}

const std::vector<BeautifyPreset>& BeautifyPreset::additionalPresets()
{
    static const std::vector<BeautifyPreset> presets {
        gradient("aurora", "beautifyPresetAurora", 0xA8E6CF, 0x8B80F9),
        gradient("sunset-glow", "beautifyPresetSunsetGlow", 0xFFB36B, 0xF26CA7),
        gradient("ocean-blue", "beautifyPresetOceanBlue", 0x7FDBFF, 0x5B7CFA),
        gradient("lavender-mist", "beautifyPresetLavenderMist", 0xD8C7FF, 0xF6C1E7),
        gradient("forest-mint", "beautifyPresetForestMint", 0x6BCB9A, 0xD7F5C8),
        gradient("rose-gold", "beautifyPresetRoseGold", 0xF6C1C7, 0xD9A66F),
        gradient("morning-sky", "beautifyPresetMorningSky", 0xBEE9FF, 0xC8C4FF),
        gradient("candy-pop", "beautifyPresetCandyPop", 0xFF9ECD, 0x9B8CFF),
        gradient("citrus-glow", "beautifyPresetCitrusGlow", 0xFFE27A, 0xFF9F5A),
        gradient("midnight", "beautifyPresetMidnight", 0x243B6B, 0x6B4FB3),
        gradient("coral-bloom", "beautifyPresetCoralBloom", 0xFF8A7A, 0xFFC3A0),
        gradient("arctic-ice", "beautifyPresetArcticIce", 0x9CECFB, 0x65C7F7),
        gradient("sage-cream", "beautifyPresetSageCream", 0xB8D8BA, 0xF3E9C9),
        gradient("graphite", "beautifyPresetGraphite", 0x53565F, 0x1F2430),
    };
    return presets;
}

const std::vector<BeautifyPreset>& BeautifyPreset::allPresets()
{
    // The entries are copies of those in the two source lists. Equality goes by id, so a preset
    // taken from either list still matches its copy here.
    static const std::vector<BeautifyPreset> presets = [] {
        std::vector<BeautifyPreset> all = primaryPresets();
        all.insert(all.end(), additionalPresets().begin(), additionalPresets().end());
        return all;
    }();
    return presets;
}

std::optional<BeautifyPreset> BeautifyPreset::preset(const std::optional<QString>& id)
{
    if (!id) {
        return std::nullopt;
    }
    for (const BeautifyPreset& p : allPresets()) {
        if (p.id == *id) {
            return p;
        }
    }
    return std::nullopt;
}

BeautifyPreset BeautifyPreset::defaultPreset()
{
    // No remembered id and an id that is not in the catalogue end the same way, at the first
    // primary entry.
    if (auto p = preset(UserDefaults::standard().stringForKey(QStringLiteral("lastBeautifyPresetID")))) {
        return *p;
    }
    return primaryPresets().front();
}

std::vector<BeautifyPreset> BeautifyPreset::toolbarPresets(const QStringList& preferredIDs)
{
    // The primary ids follow the preferred ones as fillers. For "aurora", "mint-teal" the slots
    // become aurora, mint-teal, peach-blue, peach-pink, blue-purple, warm-orange, teal-pink and
    // deep-purple; neutral-gray no longer fits.
    QStringList candidates = preferredIDs;
    for (const BeautifyPreset& p : primaryPresets()) {
        candidates.append(p.id);
    }
    // The specials are placed up front and do not count towards the slots, so the result has 2 + 8
    // = 10 entries.
    std::vector<BeautifyPreset> result { transparent(), wallpaper() };
    int taken = 0;
    for (const QString& id : candidates) {
        if (taken == gradientSlots) {
            break;
        }
        if (isSpecial(id)) {
            continue;
        }
        const auto p = preset(id);
        // A preferred primary gradient turns up again among the fillers, so an id already taken
        // must be skipped without using a slot.
        if (!p || std::find(result.begin(), result.end(), *p) != result.end()) {
            continue;
        }
        result.push_back(*p);
        ++taken;
    }
    return result;
}

QStringList BeautifyPreset::promotedToolbarPresetIDs(const QString& selecting, const QStringList& currentIDs)
{
    // Going through toolbarPresets first drops unknown and repeated ids and fills gaps, so the
    // promotion starts from exactly eight gradients.
    QStringList current;
    for (const BeautifyPreset& p : toolbarPresets(currentIDs)) {
        if (!isSpecial(p.id)) {
            current.append(p.id);
        }
    }
    // Specials have fixed places and an unknown id has no preset, so neither can be promoted; the
    // cleaned-up current order is returned.
    if (isSpecial(selecting) || !preset(selecting)) {
        return current;
    }
    QStringList promoted { selecting };
    for (const QString& id : current) {
        if (id != selecting) {
            promoted.append(id);
        }
    }
    // A gradient from outside the toolbar makes nine ids and pushes out the last one. One already
    // there only moves to the front, and the count stays at eight.
    return promoted.mid(0, gradientSlots);
}

std::vector<BeautifyPreset> BeautifyPreset::pickerPresets(const std::vector<BeautifyPreset>& excluding)
{
    std::vector<BeautifyPreset> result;
    // Walks the catalogue, so the result keeps its order whatever the order of the exclusions.
    // Excluding the ten toolbar presets leaves 14 of the 24.
    for (const BeautifyPreset& p : allPresets()) {
        if (std::find(excluding.begin(), excluding.end(), p) == excluding.end()) {
            result.push_back(p);
        }
    }
    return result;
}
