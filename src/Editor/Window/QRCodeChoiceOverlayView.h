#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// One code the user can pick: its text and where it is, in the host view's y-up points.
struct QRCodeChoice {
    QString payload;
    QRectF anchorRect;
};

// The round green button over one code.
class QRCodeChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 64;

    explicit QRCodeChoiceButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The choice buttons over the codes of a capture with several. The view is
// masked to its buttons, so clicks between them reach the editor beneath;
// where buttons overlap the later one lies on top.
class QRCodeChoiceOverlayView : public QWidget {
    Q_OBJECT
public:
    QRCodeChoiceOverlayView(const QRect& frame, std::vector<QRCodeChoice> choices,
        std::function<void(const QRCodeChoice&)> onChoose, QWidget* parent = nullptr);

    const std::vector<QRCodeChoice>& choices() const { return choices_; }
    const std::vector<QRCodeChoiceButton*>& choiceButtons() const { return buttons_; }
    // A button's centre in the view's y-up points: the code's centre, kept
    // 36 points inside a view larger than a button.
    static QPointF buttonCenter(const QRectF& anchorRect, QSizeF viewSize);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();

    std::vector<QRCodeChoice> choices_;
    std::function<void(const QRCodeChoice&)> onChoose_;
    std::vector<QRCodeChoiceButton*> buttons_;
};
