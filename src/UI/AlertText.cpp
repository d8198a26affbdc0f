#include "UI/AlertText.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

void AlertText::setPlainInformativeText(QMessageBox& alert, const QString& text)
{
    alert.setInformativeText(text);
    auto* label = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label) {
        // A Qt without that label: escaped, the text can only show as itself.
        alert.setInformativeText(Qt::convertFromPlainText(text));
        return;
    }
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}
