/*
 * Turns a Qt key event into the key position, modifier bits and base character the panel matches.
 */
#include "History/Panel/HistoryPanelKeys.h"

#include "Platform/KeyMapping.h"

#include <QKeyEvent>

namespace HistoryPanelKeys {

Press read(const QKeyEvent& event)
{
    Press press;
    press.keyCode = KeyMapping::keyCode(event);
    press.modifiers = KeyMapping::carbonModifiers(event.modifiers());
    press.noFlags = event.modifiers() == Qt::NoModifier;
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Qt has one code per letter key whatever the Shift state, so Key_C, two past Key_A, gives
        // 'c'.
        press.character = QChar(QLatin1Char(char('a' + (key - Qt::Key_A))));
    } else if (key == Qt::Key_Slash || key == Qt::Key_Question) {
        press.character = QLatin1Char('/');
    }
    return press;
}

} // namespace HistoryPanelKeys
