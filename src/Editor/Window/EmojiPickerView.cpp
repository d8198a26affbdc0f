/*
 * Lays out emoji cells as child widgets and passes a pressed cell's emoji on to onEmojiSelected.
 * The constructor only stores the data and sets the size; setup creates the cells from them and is
 * meant to run once, as it adds cells without removing earlier ones.
 */
#include "Editor/Window/EmojiPickerView.h"

#include "Editor/Window/EmojiChoiceView.h"
#include "Editor/Window/PopoverWindow.h"

#include <QPainter>
#include <QPointer>

EmojiPickerView::EmojiPickerView(QStringList emojis, std::optional<QString> selectedEmoji, QWidget* parent)
    : QWidget(parent)
    , emojis_(std::move(emojis))
    , selectedEmoji_(std::move(selectedEmoji))
{
    resize(pickerWidth, pickerHeight);
}

const QStringList& EmojiPickerView::pickerEmojis()
{
    // The space that ends each literal keeps its last emoji apart from the next one once the
    // literals are joined.
    static const QStringList list = QString::fromUtf8(
        "😀 😄 😂 🤣 😍 🤔 😎 🤯 😱 😤 🥳 🤡 💩 👻 🤖 👽 😈 🙈 🙉 🙊 💪 👏 "
        "🙌 "
        "🤝 "
        "🫡 ⭐️ ❤️ 👍 👎 🚀 ✅ ❌ ⚠️ ❓ 🔥 ✨ 🎉 💡 📌 🚩")
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return list;
}

void EmojiPickerView::setup()
{
    // Laid out with y up from the top edge, as designed.
    const int x0 = (width() - 431) / 2;
    // A row spans 7 * 57 + 32 = 431, so x0 centres it: (520 - 431) / 2 gives 44.
    const int topRow = 16;
    QPointer<EmojiPickerView> picker(this);
    for (int i = 0; i < std::min<int>(40, static_cast<int>(emojis_.size())); ++i) {
        // Cell 10 falls in column 2 of row 1, at x 44 + 114 = 158 and y 56. The fifth and last row
        // ends at 208, inside the height of 226.
        const QRect frame(x0 + (i % 8) * 57, topRow + (i / 8) * 40, 32, 32);
        auto* view = new EmojiChoiceView(emojis_[i], 23, frame, this);
        view->setSelected(selectedEmoji_ && *selectedEmoji_ == emojis_[i]);
        view->onSelect = [picker](const QString& emoji) {
            if (picker && picker->onEmojiSelected) {
                picker->onEmojiSelected(emoji);
            }
        };
        choiceViews_.push_back(view);
    }
}

void EmojiPickerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PopoverWindow::paintContentBackground(painter, *this);
}
