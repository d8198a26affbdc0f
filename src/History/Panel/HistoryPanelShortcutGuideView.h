#pragma once

#include "History/Panel/HistoryPanelPresentation.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

class HistoryPanelCenteredTextView;

// The panel's keyboard and mouse shortcuts, shown in place of the tiles: six
// cards in three columns and two rows, each a list of key capsules with what
// they do. Narrower than the cards need, it scrolls sideways.
class HistoryPanelShortcutGuideView final : public QWidget {
public:
    struct Item {
        QString shortcut;
        QString description;
    };

    explicit HistoryPanelShortcutGuideView(HistoryPanelPresentation presentation, QWidget* parent = nullptr);

    // The six groups of rows, looked up in the current language on every call.
    static std::vector<std::vector<Item>> itemGroups();

    // Looks the texts up again and scrolls back to the left edge.
    void reload();

    double documentWidth() const;
    double offsetX() const { return offsetX_; }
    void scrollToX(double x);
    // Card i in document coordinates (widget points, y down).
    QRectF cardFrame(int index) const;
    // The key capsule of a row of the given size.
    static QRectF capsuleFrame(const QString& shortcut, QSizeF rowSize);
    const std::vector<std::vector<Item>>& groups() const { return groups_; }

    // The labels of one row: its key inside the capsule and what it does.
    struct RowLabels {
        HistoryPanelCenteredTextView* shortcut;
        HistoryPanelCenteredTextView* description;
    };
    const std::vector<std::vector<RowLabels>>& rowLabels() const { return rowLabels_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct RowFrames {
        QRectF capsule;
        QRectF description;
    };
    // Where card i's rows go, in document coordinates.
    std::vector<RowFrames> rowFrames(int card) const;
    void layoutRows();

    double horizontalMargin_;
    double verticalMargin_;
    double offsetX_ = 0;
    std::vector<std::vector<Item>> groups_;
    std::vector<std::vector<RowLabels>> rowLabels_;
};
