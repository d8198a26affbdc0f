#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The editor's file dialogs (save, insert image): children of the overlay's
// view, never windows of their own that could open under the overlay,
// centred in it.
namespace HostedFileDialog {

QFileDialog* make(QWidget* host, const QString& objectName);
// Makes the dialog a child of the host, sized and centred in it.
void embed(QFileDialog& dialog, QWidget* host, const QString& objectName);
// Shows the dialog with the keyboard in its file-name field, as in any file
// dialog: a name or path typed at once goes there.
void show(QFileDialog& dialog);

} // namespace HostedFileDialog
