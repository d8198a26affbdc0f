/*
 * Renders the drawing at three pixel sizes, so that scaled screens get a sharp picture, and
 * colours each with the palette's text colour. The colour is read at the time of the call, so an
 * icon made earlier keeps its old tint.
 */
#include "App/StatusBarIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

namespace StatusBarIcon {

QIcon make()
{
    QSvgRenderer renderer(QStringLiteral(":/icons/MenuBarIcon.svg"));
    if (!renderer.isValid()) {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("camera-photo"));
        return themed.isNull() ? QIcon(QPixmap(20, 20)) : themed;
    }
    const QColor tint = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    for (const int size : { 20, 40, 64 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // A template image: only the drawing's shape counts, in the tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tint);
        // The painter has to finish with the pixmap before the icon takes a copy of it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace StatusBarIcon
