#pragma once

#include <QColor>
#include <QPushButton>

// A colour swatch button; a click opens a colour dialog as a sheet on its
// window, and a colour chosen there is announced with colorChosen.
class ImageMergeColorWell : public QPushButton {
    Q_OBJECT
public:
    explicit ImageMergeColorWell(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    // Silent.
    void setColor(const QColor& color);

signals:
    void colorChosen();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openDialog();

    QColor color_ = Qt::white;
};
