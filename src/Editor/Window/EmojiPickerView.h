#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class EmojiChoiceView;

// The emoji picker's grid: forty emojis, eight to a row.
class EmojiPickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int pickerWidth = 520;
    static constexpr int pickerHeight = 226;

    EmojiPickerView(QStringList emojis, std::optional<QString> selectedEmoji, QWidget* parent = nullptr);
    void setup();

    // The picker's fixed list, in grid order.
    static const QStringList& pickerEmojis();
    const std::vector<EmojiChoiceView*>& choiceViews() const { return choiceViews_; }

    std::function<void(const QString&)> onEmojiSelected;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList emojis_;
    std::optional<QString> selectedEmoji_;
    std::vector<EmojiChoiceView*> choiceViews_;
};
