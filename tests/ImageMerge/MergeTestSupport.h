#pragma once

#include "ImageMerge/ImageMergeDocument.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

namespace MergeTest {

// An item of the size, filled with one colour, named by the letter.
inline ImageMergeItem item(const QString& name, QSize size, QColor color = Qt::red)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    ImageMergeItem result;
    result.id = QUuid::createUuid();
    result.displayName = name;
    result.image = image;
    result.originalSize = QSizeF(size);
    return result;
}

inline std::vector<QString> names(const ImageMergeDocument& document)
{
    std::vector<QString> result;
    for (const ImageMergeItem& each : document.items) {
        result.push_back(each.displayName);
    }
    return result;
}

// A mouse event as the window system would deliver it to the widget.
inline void mouse(QWidget& widget, QEvent::Type type, QPointF position, Qt::KeyboardModifiers modifiers = {})
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget.mapToGlobal(position), button, buttons, modifiers);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace MergeTest
