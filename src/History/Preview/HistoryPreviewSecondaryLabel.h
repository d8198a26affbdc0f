#pragma once

#include <QLabel>

// A label in the secondary label colour of the window's appearance, following
// it when the palette changes.
class HistoryPreviewSecondaryLabel final : public QLabel {
    Q_OBJECT
public:
    explicit HistoryPreviewSecondaryLabel(QWidget* parent = nullptr);

    // The secondary label colour for the widget's current appearance.
    static QColor color(const QWidget& widget);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
};
