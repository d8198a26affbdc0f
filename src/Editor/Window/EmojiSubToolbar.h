/*
 * Declares an emoji bar that stores its list and selection apart from the cells that display them,
 * so a new list reaches the screen only through a rebuild.
 */
#pragma once

#include "Editor/Window/FloatingBarView.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class EmojiChoiceView;
class MoreOptionsButton;

// The emoji tool's bar: up to ten emojis and the button that opens the picker.
class EmojiSubToolbar : public FloatingBarView {
    Q_OBJECT
public:
    static constexpr int barWidth = 390;
    static constexpr int barHeight = 42;

    EmojiSubToolbar(
        const QRect& frame, QStringList emojis, std::optional<QString> selectedEmoji, QWidget* parent = nullptr);

    const QStringList& emojis() const { return emojis_; }
    // Only stores the list; the cells keep showing the old one until rebuildEmojiViews is called.
    void setEmojis(const QStringList& emojis) { emojis_ = emojis; }
    const std::optional<QString>& selectedEmoji() const { return selectedEmoji_; }
    void setSelectedEmoji(const std::optional<QString>& emoji);
    const std::vector<EmojiChoiceView*>& emojiViews() const { return emojiViews_; }
    MoreOptionsButton* moreButton() const { return moreButton_; }
    // Replaces every cell, so pointers taken from emojiViews earlier are no longer valid.
    void rebuildEmojiViews();

    std::function<void(const QString&)> onEmojiSelected;
    std::function<void(QWidget* anchor)> onMoreRequested;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutViews();

    QStringList emojis_;
    std::optional<QString> selectedEmoji_;
    MoreOptionsButton* moreButton_;
    // Children of the bar, listed from left to right; Qt's parent ownership deletes them with it.
    std::vector<EmojiChoiceView*> emojiViews_;
};
