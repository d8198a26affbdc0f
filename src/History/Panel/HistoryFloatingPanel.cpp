#include "History/Panel/HistoryFloatingPanel.h"

#include "UI/FloatingWindowStack.h"
#include "UI/X11/X11WindowHints.h"
#include "UI/YUpGeometry.h"

HistoryFloatingPanel::HistoryFloatingPanel(Options options)
{
    FloatingWindowOptions floating;
    floating.level = options.level;
    floating.keyboard = FloatingWindowOptions::Keyboard::accepted;
    floating.shape.cornerRadius = options.cornerRadius;
    FloatingWindowStack::shared().configure(this, floating);
    setFocusPolicy(Qt::StrongFocus);
}

HistoryFloatingPanel::~HistoryFloatingPanel()
{
    if (isVisible()) {
        giveFocusBack();
    }
}

void HistoryFloatingPanel::orderFrontAndMakeKey()
{
    const quint32 focus = X11WindowHints::inputFocusWindow();
    if (!isVisible() || focus != quint32(winId())) {
        previousFocus_ = focus;
    }
    FloatingWindowStack::shared().orderFront(this);
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void HistoryFloatingPanel::orderFrontWithoutKey()
{
    FloatingWindowStack::shared().orderFront(this);
}

void HistoryFloatingPanel::orderOut()
{
    const bool wasVisible = isVisible();
    FloatingWindowStack::shared().orderOut(this);
    if (wasVisible) {
        giveFocusBack();
    }
}

void HistoryFloatingPanel::giveFocusBack()
{
    if (previousFocus_ != 0 && previousFocus_ != quint32(winId())) {
        X11WindowHints::setInputFocus(previousFocus_);
    }
    previousFocus_ = 0;
}

QRectF HistoryFloatingPanel::screenFrame() const
{
    return YUpGeometry::globalToScreen(QRectF(geometry()));
}

void HistoryFloatingPanel::setScreenFrame(const QRectF& frame)
{
    setGeometry(YUpGeometry::screenToGlobal(frame).toAlignedRect());
}
