#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The few symbols of the panel, drawn as outlines in one colour. Names follow
// the system's symbol names ("doc.on.doc", "checkmark", "pin", "pin.fill",
// "speaker.wave.2.fill", "chevron.down", "chevron.right").
namespace PanelSymbol {

bool exists(const QString& name);
// An icon of the symbol in the colour, sharp at 1x and 2x; a null icon for
// an unknown name.
QIcon icon(const QString& name, const QColor& color, double pointSize);

} // namespace PanelSymbol
