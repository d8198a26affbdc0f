/*
 * Shows a small rounded panel centred over a host widget, with a turning arc, a localized message
 * and a cancel button. The constructor builds, sizes and places everything, and the widgets belong
 * to the panel through Qt parenthood. After that the arc runs on its own timer, and a click on the
 * button is passed on through onCancel.
 */
#include "Editor/Window/WindowCaptureWaitPanel.h"

#include "UI/AdaptiveChrome.h"
#include "Utilities/Localizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// A turning arc: the wait has no known length.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(24, 24);
        auto* timer = new QTimer(this);
        // One tick of 30 degrees every 50 ms makes a full turn in 12 ticks, or 600 ms.
        timer->setInterval(50);
        connect(timer, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(AdaptiveChrome::labelColor(AdaptiveChrome::appearance(*this)), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // drawArc counts in sixteenths of a degree, counter-clockwise, so the negated start angle
        // turns the arc clockwise. The inset of 3 keeps the 2.5 wide pen inside the widget.
        painter.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -angle_ * 16, 270 * 16);
    }

private:
    int angle_ = 0;
};

} // namespace

WindowCaptureWaitPanel::WindowCaptureWaitPanel(QWidget* host)
    : QWidget(host)
{
    setObjectName(QStringLiteral("vistel.editor.windowCaptureWait"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(12);
    auto* spinner = new Spinner(this);
    auto* message = new QLabel(Localizer::string(QStringLiteral("windowCapturePreparing")), this);
    message->setTextFormat(Qt::PlainText);
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText, AdaptiveChrome::labelColor(AdaptiveChrome::appearance(*host)));
    message->setPalette(palette);
    auto* cancel = new QPushButton(Localizer::string(QStringLiteral("tipCancel")), this);
    cancel->setObjectName(QStringLiteral("vistel.editor.windowCaptureWait.cancel"));
    // onCancel is looked up at click time, so it can be assigned after construction; while it is
    // empty a click does nothing.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (onCancel) {
            onCancel();
        }
    });
    layout->addWidget(spinner);
    layout->addWidget(message);
    layout->addWidget(cancel);
    // Must come before the move, which centres by the final size: a 300 wide panel in an 800 wide
    // host lands at x = 250.
    adjustSize();
    move((host->width() - width()) / 2, (host->height() - height()) / 2);
}

void WindowCaptureWaitPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    painter.setBrush(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, appearance));
    painter.setPen(QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 1));
    // The half-pixel inset puts the 1 wide border on whole pixels, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
