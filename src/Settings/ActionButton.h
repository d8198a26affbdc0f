#pragma once

#include <QColor>
#include <QWidget>

// The button at the foot of the sidebar (Launch or Quit): a chip with a
// symbol and a title in one tint, dimmed to 0.45 while disabled. A press or
// Return sends it at once.
class ActionButton : public QWidget {
    Q_OBJECT
public:
    explicit ActionButton(QWidget* parent = nullptr);

    void update(const QString& glyph, const QString& title, const QColor& tint);
    QString title() const { return title_; }
    QColor tint() const { return tint_; }
    // The opacity everything is drawn at.
    double drawnOpacity() const { return isEnabled() ? 1.0 : 0.45; }

Q_SIGNALS:
    void triggered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString glyph_;
    QString title_;
    QColor tint_;
    double backgroundAlpha_ = 0;
};
