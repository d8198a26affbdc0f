/*
 * Turns a QFileDialog into an ordinary child widget of the host. The size and position are
 * computed once in embed, from the host's size at that moment, so they do not follow a later
 * resize.
 */
#include "Editor/Window/HostedFileDialog.h"

#include <QFileDialog>
#include <QLineEdit>

#include <algorithm>

namespace HostedFileDialog {

QFileDialog* make(QWidget* host, const QString& objectName)
{
    auto* dialog = new QFileDialog(host);
    // A native dialog is a system window and could not be placed inside the host.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    embed(*dialog, host, objectName);
    return dialog;
}

void embed(QFileDialog& dialog, QWidget* host, const QString& objectName)
{
    dialog.setParent(host);
    dialog.setWindowFlags(Qt::Widget);
    dialog.setObjectName(objectName);
    dialog.setAutoFillBackground(true);
    // A host of 700 by 400 gives 668 by 368, placed 16 from each edge.
    const QSize size(std::min(760, host->width() - 32), std::min(480, host->height() - 32));
    dialog.setGeometry(QRect(QPoint((host->width() - size.width()) / 2, (host->height() - size.height()) / 2), size));
}

void show(QFileDialog& dialog)
{
    dialog.show();
    dialog.raise();
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setFocus(Qt::OtherFocusReason);
        name->selectAll();
    } else {
        dialog.setFocus();
    }
}

} // namespace HostedFileDialog
