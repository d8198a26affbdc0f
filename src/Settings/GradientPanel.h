#pragma once

#include <QColor>
#include <QWidget>

// A rounded panel with a diagonal gradient and a hairline border: the
// sidebar and the detail panel of the settings window.
class GradientPanel : public QWidget {
public:
    struct Look {
        double cornerRadius;
        double borderAlpha;
        QColor topLeft;
        QColor bottomRight;
    };
    static Look sidebar();
    static Look detail();

    GradientPanel(Look look, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};
