#pragma once

#include "Editor/Beautify/BeautifyPreset.h"

#include <QStringList>

// The beautify presets a spec may name: every preset of the catalogue except
// the desktop picture, in catalogue order.
namespace AgentBeautifyPresets {

QStringList ids();
// Throws "Unknown beautify preset ..." for any other id.
BeautifyPreset resolve(const QString& id);

} // namespace AgentBeautifyPresets
