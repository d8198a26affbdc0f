/*
 * Gives the settings widgets their dark look: fixed colours, fonts sized in pixels, ready-made
 * labels and dividers, and a Fusion style with a matching palette for a whole widget tree. The
 * label helpers build on one another, down to setTextColor, which sets a widget's own text colours
 * over what applyTo gives the tree.
 */
#include "Settings/SettingsStyle.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace SettingsStyle {

QColor white(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QColor accentBlue()
{
    // The float divisor matters: in whole numbers 17 / 255 would be 0.
    return QColor::fromRgbF(17 / 255.0f, 125 / 255.0f, 1.0f);
}

QColor linkColor()
{
    return QColor::fromRgbF(0.42f, 0.66f, 0.98f);
}

QColor warningColor()
{
    return QColor::fromRgbF(0.95f, 0.55f, 0.45f);
}

QColor systemGreen()
{
    return QColor(48, 209, 88);
}

QColor systemOrange()
{
    return QColor(255, 159, 10);
}

QColor systemRed()
{
    return QColor(255, 69, 58);
}

QColor windowBackground()
{
    return QColor::fromRgbF(0.09f, 0.12f, 0.16f);
}

QFont font(double pointSize, int weight)
{
    // Sizes are in device-independent pixels, as the window's layout is.
    QFont f;
    // Pixel sizes are whole numbers, so 12.4 becomes 12 and 12.5 becomes 13.
    f.setPixelSize(qRound(pointSize));
    f.setWeight(QFont::Weight(weight));
    return f;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    // Labels, input fields and buttons draw their text with different roles, so all three are set.
    // With no colour group named, the colour also holds for the disabled state, and a caller that
    // wants a dimmed text must set it itself.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

void fillChip(QPainter& painter, const QRectF& rect, QColor color, double alpha)
{
    // Replaces whatever alpha the colour came with; `color` is a copy, so the caller's stays as it
    // was.
    color.setAlphaF(float(alpha));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, 4, 4);
}

QLabel* label(const QString& text, double pointSize, int weight, const QColor& color, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    // Text that happens to contain markup is shown literally.
    result->setTextFormat(Qt::PlainText);
    result->setFont(font(pointSize, weight));
    setTextColor(result, color);
    return result;
}

QLabel* primaryLabel(const QString& text, QWidget* parent)
{
    return label(text, 13, QFont::DemiBold, white(0.94), parent);
}

QLabel* hintLabel(const QString& text, QWidget* parent)
{
    QLabel* result = label(text, 11, QFont::Normal, white(0.58), parent);
    result->setWordWrap(true);
    return result;
}

QLabel* valueLabel(QWidget* parent)
{
    QLabel* result = label(QString(), 13, QFont::DemiBold, white(0.88), parent);
    // Replaces the font set by label(): in a fixed-width font a changing number does not shift its
    // digits.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    result->setFont(f);
    return result;
}

QWidget* rowDivider(QWidget* parent)
{
    auto* divider = new QWidget(parent);
    divider->setFixedHeight(1);
    // A plain QWidget paints its Window colour only with this set; without it the line would not
    // show.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, white(0.06));
    divider->setPalette(palette);
    return divider;
}

void addFlexibleSpace(QBoxLayout* layout)
{
    layout->addStretch(1);
}

QWidget* wrapPane(QWidget* content)
{
    // Created without a parent, so the caller must place it; the content becomes its child through
    // the layout.
    auto* wrapper = new QWidget;
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(22, 4, 22, 22);
    layout->addWidget(content);
    return wrapper;
}

void applyTo(QWidget* root)
{
    // The style is kept as a named child of the root, so a repeated call reuses it instead of
    // adding another.
    QStyle* style = root->findChild<QStyle*>(QStringLiteral("settingsFusion"), Qt::FindDirectChildrenOnly);
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Fusion"));
        if (!style) {
            // Without Fusion the palette is left alone too.
            return;
        }
        // setStyle does not take ownership, so the root is made to own the style.
        style->setParent(root);
        style->setObjectName(QStringLiteral("settingsFusion"));
    }
    QPalette palette;
    palette.setColor(QPalette::Window, windowBackground());
    palette.setColor(QPalette::WindowText, white(0.94));
    palette.setColor(QPalette::Base, QColor::fromRgbF(0.12f, 0.13f, 0.16f));
    palette.setColor(QPalette::AlternateBase, QColor::fromRgbF(0.14f, 0.15f, 0.18f));
    palette.setColor(QPalette::Text, white(0.94));
    palette.setColor(QPalette::PlaceholderText, white(0.35));
    palette.setColor(QPalette::Button, QColor::fromRgbF(0.20f, 0.22f, 0.26f));
    palette.setColor(QPalette::ButtonText, white(0.94));
    palette.setColor(QPalette::Highlight, accentBlue());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor::fromRgbF(0.15f, 0.16f, 0.19f));
    palette.setColor(QPalette::ToolTipText, white(0.94));
    palette.setColor(QPalette::Link, linkColor());
    // These must follow the lines above, which set a role for every group and would overwrite the
    // disabled colours.
    palette.setColor(QPalette::Disabled, QPalette::Text, white(0.35));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, white(0.35));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, white(0.4));
    root->setStyle(style);
    root->setPalette(palette);
    // Unlike the palette, a widget's style is not passed on to its children, so each gets it here.
    // Widgets added later need another call.
    for (QWidget* child : root->findChildren<QWidget*>()) {
        child->setStyle(style);
    }
}

} // namespace SettingsStyle
