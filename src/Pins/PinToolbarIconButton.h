#pragma once

#include <QAbstractButton>

// A round, borderless icon button of the pin toolbars: the symbol in the
// label colour (red when destructive), white on the accent colour when active.
// Never takes the keyboard focus; wheel and pinch go on to the toolbar.
class PinToolbarIconButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { standard, destructive };

    PinToolbarIconButton(const QString& symbolName, double symbolSizePt, Style style, QWidget* parent = nullptr);

    Style style() const { return style_; }
    bool isActive() const { return isActive_; }
    void setActive(bool active);
    // Re-applies tint and fill after isActive changed.
    void updateAppearance();
    const QString& symbolName() const { return symbolName_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString symbolName_;
    double symbolSizePt_;
    Style style_;
    bool isActive_ = false;
    QColor tint_;
    QColor fill_;
};
