#pragma once

#include <QString>

class QWidget;

// The delayed hover tooltip of the editor's buttons and handles.
namespace HoverToolTip {

inline constexpr double delayS = 0.35;

// Asks for the tip above the widget after the hover delay; nothing for an
// empty text or a widget that is not on screen.
void showFor(const QWidget& widget, const QString& text);
void hide();

} // namespace HoverToolTip
