#pragma once

#include "Pins/PinSource.h"
#include "Pins/TextPinLayout.h"
#include "Utilities/PointImage.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class PinWindow;
class QScreen;

// Everything that creates pins. Sizes and origins are y-up screen points;
// the visible frame is the screen without its panels and docks. Main thread.
namespace PinLauncher {

// Entry points of the hot keys and menus: each shows a toast and answers
// whether something was pinned.
// The copied image files are decoded off the main thread: the answer is
// whether there were any; the pins and the toast follow once decoded.
bool pinSelectedImagesIfAvailable();
// Likewise the clipboard image: the answer is whether the clipboard offers one.
bool pinClipboardImageIfAvailable();
bool pinClipboardTextIfAvailable();

// Several images in a cascade from the centre of the active screen, each
// added to the history.
std::vector<PinWindow*> pin(const std::vector<PointImage>& images, std::optional<PinSource> source);
// A text card at the window origin, or centred on the active screen. Only
// the start of a long text is pinned (TextPinLayout::excerpt).
PinWindow* pin(const QString& text, std::optional<QPointF> at, std::optional<PinSource> source);
PinWindow* pin(const TextPinLayout::Excerpt& excerpt, std::optional<QPointF> at, std::optional<PinSource> source);

// The recipes: create, configure, register and show a pin window.
PinWindow* makeWindow(
    const PointImage& image, QSizeF size, QPointF origin, std::optional<PinSource> source, bool saveToHistory);
PinWindow* makeTextWindow(const QString& text, QSizeF size, QPointF origin, std::optional<PinSource> source,
    TextPinLayout::Notice notice = TextPinLayout::Notice::none);

// The screen under the pointer, else the primary one.
QScreen* activeScreen();
// The window size of an image on a screen: never enlarged, at most the
// visible frame less 80 points (but at least 200) on each side.
QSizeF fittedSize(QSizeF size, const QRectF& visibleFrame);
QSizeF fittedSize(QSizeF size, QScreen* screen);
// The window size of a text card: its width kept, its height at most what
// fittedSize allows; the text scrolls inside a card that was cut.
QSizeF fittedCardSize(QSizeF size, const QRectF& visibleFrame);
// An origin moved into the visible frame; a window larger than the frame
// goes to its left or bottom edge.
QPointF clampedOrigin(QPointF origin, QSizeF size, const QRectF& visibleFrame);
QPointF clampedOrigin(QPointF origin, QSizeF size, QScreen* screen);
// The origins of a cascade of windows of these (fitted) sizes: the first
// centred, each next 28 points right and down, every ninth on a new diagonal
// 10 points further, all clamped into the visible frame.
std::vector<QPointF> cascadeOrigins(const std::vector<QSizeF>& sizes, const QRectF& visibleFrame);
// Whether an image pin's window gets a shadow: not when one of eight edge
// samples of the image is transparent.
bool shouldUseSystemWindowShadow(const PointImage& image);

} // namespace PinLauncher
