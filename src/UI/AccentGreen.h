#pragma once

#include <QColor>

// The program's accent colour: selection borders, handles, the loupe's crosshair.
inline const QColor& accentGreen()
{
    static const QColor color = QColor::fromRgbF(0.0f, 212.0f / 255.0f, 106.0f / 255.0f, 1.0f);
    return color;
}
