/*
 * Lets the user choose the emoji to stamp, from a short row in the sub toolbar or from a larger
 * picker in a popover. Both ways end in selectEmoji, which updates style_, the canvas and the bar;
 * a picker choice not yet in the row is also moved to its front and stored. After a stamp,
 * handleEmojiStamped clears the choice everywhere again.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/EmojiPickerView.h"
#include "Editor/Window/EmojiSubToolbar.h"
#include "Editor/Window/FloatingBarPlacement.h"
#include "Editor/Window/PopoverWindow.h"
#include "Utilities/Defaults.h"

#include <QGuiApplication>

namespace {

// Equals the number of default emojis, so the defaults alone can fill the row.
constexpr int kRecentLimit = 10;

} // namespace

const QStringList& EditWindowController::defaultRecentEmojiChoices()
{
    // Split once, on the first call; the static list lives on, which keeps the returned reference
    // valid.
    static const QStringList list = QString::fromUtf8("⭐️ ❤️ 👍 👎 🚀 😀 😂 😍 🔥 ✅")
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return list;
}

// Takes the recent emojis first and fills up with defaults, skipping empty entries and duplicates.
// With one recent emoji that is not a default, the row is that emoji plus the first nine defaults,
// and the tenth default drops out.
QStringList EditWindowController::recentEmojiChoices(const QStringList& recent)
{
    QStringList row;
    for (const QStringList* list : { &recent, &defaultRecentEmojiChoices() }) {
        for (const QString& emoji : *list) {
            if (row.size() == kRecentLimit) {
                return row;
            }
            if (!emoji.isEmpty() && !row.contains(emoji)) {
                row.push_back(emoji);
            }
        }
    }
    return row;
}

// Puts the emoji first and keeps the order of the others. Promoting a new one onto a full row of
// ten gives eleven entries, and the cut to kRecentLimit removes the last.
void EditWindowController::promoteRecentEmoji(const QString& emoji)
{
    QStringList list { emoji };
    for (const QString& entry : recentEmojiChoices(style_.recentEmojis)) {
        if (entry != emoji) {
            list.push_back(entry);
        }
    }
    for (const QString& entry : defaultRecentEmojiChoices()) {
        if (!list.contains(entry)) {
            list.push_back(entry);
        }
    }
    style_.recentEmojis = list.mid(0, kRecentLimit);
    Defaults::setRecentEmojis(style_.recentEmojis);
}

void EditWindowController::showEmojiSubToolbar()
{
    if (!subToolbarAnchor()) {
        return;
    }
    const QSizeF barSize(EmojiSubToolbar::barWidth, EmojiSubToolbar::barHeight);
    auto* bar = new EmojiSubToolbar(
        QRect(QPoint(0, 0), barSize.toSize()), recentEmojiChoices(style_.recentEmojis), style_.emoji, host());
    placeFloatingBar(bar, barSize, isBeautifyActive_ ? FloatingBarPlacement::beautifyBand : 0);
    QPointer<EditWindowController> self(this);
    // The bar can be replaced while a callback is still around, so it is tracked weakly;
    // selectEmoji accepts a null bar.
    QPointer<EmojiSubToolbar> weakBar(bar);
    bar->onEmojiSelected = [self, weakBar](const QString& emoji) {
        if (self) {
            // False, because this emoji came from the row itself and needs no promotion.
            self->selectEmoji(emoji, weakBar, false);
        }
    };
    bar->onMoreRequested = [self, weakBar](QWidget* anchor) {
        if (self) {
            self->showEmojiPicker(anchor, weakBar);
        }
    };
    addSubToolbar(bar);
}

void EditWindowController::showEmojiPicker(QWidget* anchor, EmojiSubToolbar* bar)
{
    // Closes open popovers first, so a second picker does not stack on the first.
    closePopovers();
    auto* picker = new EmojiPickerView(EmojiPickerView::pickerEmojis(), style_.emoji);
    picker->setup();
    QPointer<EditWindowController> self(this);
    QPointer<EmojiSubToolbar> weakBar(bar);
    picker->onEmojiSelected = [self, weakBar](const QString& emoji) {
        if (self) {
            self->selectEmoji(emoji, weakBar, true);
        }
    };
    emojiPopover_ = PopoverWindow::show(picker, anchor);
}

void EditWindowController::selectEmoji(const QString& emoji, EmojiSubToolbar* bar, bool promotesToRecent)
{
    style_.emoji = emoji;
    if (canvas_ != nullptr) {
        canvas_->setCurrentEmoji(emoji);
        if (canvas_->activeTool() == EditTool::emoji) {
            canvas_->update();
        }
    }
    // An emoji already in the row is just marked there; its position does not change.
    if (promotesToRecent && !recentEmojiChoices(style_.recentEmojis).contains(emoji)) {
        promoteRecentEmoji(emoji);
        if (bar != nullptr) {
            bar->setEmojis(recentEmojiChoices(style_.recentEmojis));
            // The views are rebuilt from the new list before the selection is set, so the mark
            // lands on the new views.
            bar->rebuildEmojiViews();
            bar->setSelectedEmoji(emoji);
        }
    } else if (bar != nullptr) {
        bar->setSelectedEmoji(emoji);
    }
    if (emojiPopover_ != nullptr) {
        emojiPopover_->close();
    }
    bringEditorToFront();
}

// Drops the choice after a stamp, so another has to be picked before the next one. The bar is
// found through subToolbarView_, and the cast gives null if a different bar is showing.
void EditWindowController::handleEmojiStamped()
{
    style_.emoji.reset();
    if (canvas_ != nullptr) {
        canvas_->setCurrentEmoji(std::nullopt);
        if (canvas_->activeTool() == EditTool::emoji) {
            canvas_->update();
        }
    }
    if (auto* bar = qobject_cast<EmojiSubToolbar*>(subToolbarView_.data())) {
        bar->setSelectedEmoji(std::nullopt);
    }
    if (emojiPopover_ != nullptr) {
        emojiPopover_->close();
    }
    if (canvas_ != nullptr) {
        canvas_->unsetCursor();
    }
}
