/*
 * Limits the beautify presets to those that are not wallpapers. Both functions filter the same
 * list in the same way, so resolve accepts exactly what ids returns; change the two filters
 * together.
 */
#include "Agent/AgentBeautifyPresets.h"
#include "Agent/AgentExcerpt.h"

#include "Agent/AgentCLIError.h"

namespace AgentBeautifyPresets {

QStringList ids()
{
    QStringList out;
    for (const BeautifyPreset& preset : BeautifyPreset::allPresets()) {
        if (!preset.isWallpaper) {
            out << preset.id;
        }
    }
    return out;
}

BeautifyPreset resolve(const QString& id)
{
    for (const BeautifyPreset& preset : BeautifyPreset::allPresets()) {
        // The match is exact, including case.
        if (!preset.isWallpaper && preset.id == id) {
            return preset;
        }
    }
    throw AgentCLIError::failure(QStringLiteral("Unknown beautify preset ") + AgentExcerpt::of(id)
        + QStringLiteral("; run agent schema for supported presets"));
}

} // namespace AgentBeautifyPresets
