#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The panel's small line icons, drawn in code by name ("star.fill", "xmark",
// "trash", "info.circle", "folder", "lock", "lock.fill", "gearshape"),
// proportionally inside the rectangle, in one colour. Unknown names draw nothing.
namespace HistoryPanelSymbol {

void draw(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);
bool isKnown(const QString& name);

} // namespace HistoryPanelSymbol
