/*
 * Decides by layer which windows can be selected: the layer must equal one of six values, not lie
 * between them.
 */
#include "Capture/Screen/DetectedWindow.h"

#include "Platform/ScreenCaptureBackend.h"

int DetectedWindow::systemPanelLayer()
{
    return WindowLevel::mainMenu - 1;
}

bool DetectedWindow::isSelectableLayer(int layer)
{
    return layer == WindowLevel::normal || layer == WindowLevel::floating || layer == WindowLevel::modalPanel
        || layer == WindowLevel::utility || layer == WindowLevel::popUpMenu || layer == systemPanelLayer();
}
