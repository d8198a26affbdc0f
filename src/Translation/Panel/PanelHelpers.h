#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
class PanelTextView;

// Small helpers the panel, its cards and the provider settings share.

// Fills the container with the view, inset on every side.
void pin(QWidget* view, QWidget* container, int inset);
// A borderless 24 x 24 icon button in the secondary label colour; the label
// is its tool tip and accessible name.
void configureIconButton(QToolButton* button, const QString& symbolName, const QString& label);
// A small rounded push button with an 11 pt title.
QPushButton* makeSmallButton(const QString& title);
// A plain-text label in the system font, in the label colour at the alpha.
QLabel* makeLabel(const QString& text, double sizePt, QFont::Weight weight, double alpha);
// Read-only, selectable, 12 pt with an inset of 6; its height is set from outside.
void configureExpandingTextView(PanelTextView* view);
// The temporary title at once, the restore title 1.2 s later if the button still exists.
void flashButton(QAbstractButton* button, const QString& title, const QString& restoreTitle);
// A green temporary symbol at once, the restore symbol in the secondary colour 1.2 s later.
void flashIconButton(QToolButton* button, const QString& symbolName, const QString& restoreSymbolName);
// Ctrl+X, C, V or A sent to the focused editor; whether some editor took it.
bool dispatchEditingShortcut(const QKeyEvent* event);

namespace PanelColors {
QColor label(const QWidget& widget, double alpha = 1);
QColor secondaryLabel(const QWidget& widget);
// The orange of failure texts.
QColor failure();
} // namespace PanelColors

// A tool tip that shows the text exactly as given, markup included.
QString plainToolTip(const QString& text);
