/*
 * Fixes the widget's height and asks for a repaint when the effect flag is set.
 */
#include "Settings/PreviewView.h"

PreviewView::PreviewView(int height, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(height);
}

void PreviewView::setEffectEnabled(bool enabled)
{
    effectEnabled_ = enabled;
    update();
}
