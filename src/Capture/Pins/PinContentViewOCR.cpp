// Recognised text over an image pin.
#include "Capture/Pins/PinContentView.h"

void PinContentView::refreshOCROverlayVisibility() { }
