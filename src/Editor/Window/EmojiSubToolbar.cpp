/*
 * Fills the bar with emoji cells from the left and keeps the more button at the right edge.
 * rebuildEmojiViews makes the cells from the stored list and layoutViews positions them, after a
 * rebuild and on each resize. A pressed cell is only reported through onEmojiSelected; the marked
 * cell changes when setSelectedEmoji is called.
 */
#include "Editor/Window/EmojiSubToolbar.h"

#include "Editor/Window/EmojiChoiceView.h"
#include "Editor/Window/MoreOptionsButton.h"
#include "Utilities/Localizer.h"

#include <QPointer>

EmojiSubToolbar::EmojiSubToolbar(
    const QRect& frame, QStringList emojis, std::optional<QString> selectedEmoji, QWidget* parent)
    : FloatingBarView(frame, parent)
    , emojis_(std::move(emojis))
    , selectedEmoji_(std::move(selectedEmoji))
    , moreButton_(new MoreOptionsButton(this))
{
    moreButton_->configure(Localizer::string(QStringLiteral("tipMoreEmoji")));
    connect(moreButton_, &QAbstractButton::clicked, this, [this] {
        if (onMoreRequested) {
            onMoreRequested(moreButton_);
        }
    });
    // Comes after the button exists, because the rebuild ends in layoutViews, which moves the
    // button too.
    rebuildEmojiViews();
}

void EmojiSubToolbar::setSelectedEmoji(const std::optional<QString>& emoji)
{
    selectedEmoji_ = emoji;
    for (EmojiChoiceView* view : emojiViews_) {
        // With no emoji given, this clears the mark on every cell.
        view->setSelected(emoji && view->emoji() == *emoji);
    }
}

void EmojiSubToolbar::rebuildEmojiViews()
{
    // The cells are deleted at once, so a rebuild must not be run from inside a cell's own
    // onSelect.
    for (EmojiChoiceView* view : emojiViews_) {
        delete view;
    }
    emojiViews_.clear();
    QPointer<EmojiSubToolbar> bar(this);
    for (int i = 0; i < std::min<int>(10, static_cast<int>(emojis_.size())); ++i) {
        auto* view = new EmojiChoiceView(emojis_[i], 19, QRect(0, 0, 30, 30), this);
        view->setSelected(selectedEmoji_ && *selectedEmoji_ == emojis_[i]);
        view->onSelect = [bar](const QString& emoji) {
            if (bar && bar->onEmojiSelected) {
                bar->onEmojiSelected(emoji);
            }
        };
        // A child added to a parent that is already visible stays hidden until it is shown.
        view->show();
        emojiViews_.push_back(view);
    }
    layoutViews();
}

void EmojiSubToolbar::resizeEvent(QResizeEvent* event)
{
    FloatingBarView::resizeEvent(event);
    layoutViews();
}

void EmojiSubToolbar::layoutViews()
{
    const int y = height() / 2 - 15;
    for (std::size_t i = 0; i < emojiViews_.size(); ++i) {
        // The tenth cell spans 314 to 344; in a bar 390 wide the button starts at 352, which
        // leaves 8 between them.
        emojiViews_[i]->setGeometry(8 + 34 * static_cast<int>(i), y, 30, 30);
    }
    moreButton_->setGeometry(width() - 38, y, 30, 30);
}
