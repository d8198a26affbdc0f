#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>

class QBoxLayout;
class QLabel;
class QPainter;
class QRectF;
class QWidget;

// The fixed dark look of the settings window and the small builders every
// pane uses. Texts are white at fixed opacities.
namespace SettingsStyle {

QColor white(double alpha);
QColor accentBlue();
QColor linkColor();
QColor warningColor();
QColor systemGreen();
QColor systemOrange();
QColor systemRed();

// The window background behind the panels.
QColor windowBackground();

// A one-line row title: 13 pt semibold, white 0.94.
QLabel* primaryLabel(const QString& text, QWidget* parent = nullptr);
// A wrapping hint: 11 pt, white 0.58.
QLabel* hintLabel(const QString& text, QWidget* parent = nullptr);
// A value label: monospaced digits, 13 pt semibold, white 0.88.
QLabel* valueLabel(QWidget* parent = nullptr);
// A plain-text label in the given size, weight and colour.
QLabel* label(const QString& text, double pointSize, int weight, const QColor& color, QWidget* parent = nullptr);
void setTextColor(QWidget* widget, const QColor& color);
// The rounded background of a status chip: the colour at that alpha, radius 4.
void fillChip(QPainter& painter, const QRectF& rect, QColor color, double alpha);
// The 1 pt divider between rows of a card.
QWidget* rowDivider(QWidget* parent = nullptr);
// A spacer that takes the free width of a row.
void addFlexibleSpace(QBoxLayout* layout);

// Wraps pane content: 4 pt from the top, 22 pt from the sides and the bottom.
QWidget* wrapPane(QWidget* content);

// The interface font at a size in device-independent pixels and a weight.
QFont font(double pointSize, int weight);

// Gives the widget and all its children the dark Fusion look; widgets made
// later (alerts) get it through applyTo().
void applyTo(QWidget* root);

} // namespace SettingsStyle
