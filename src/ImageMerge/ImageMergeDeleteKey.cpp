/*
 * Tests the mapped modifiers against a mask without Shift, then compares the key code with both
 * delete keys.
 */
#include "ImageMerge/ImageMergeDeleteKey.h"

#include "Platform/KeyMapping.h"

#include <QKeyEvent>

bool ImageMergeDeleteKey::matches(const QKeyEvent& event)
{
    using namespace KeyMapping;
    if ((carbonModifiers(event.modifiers()) & (cmdKey | optionKey | controlKey)) != 0) {
        return false;
    }
    const auto code = keyCode(event);
    return code == kVK_Delete || code == kVK_ForwardDelete;
}
