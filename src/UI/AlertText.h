#pragma once

class QMessageBox;
class QString;

namespace AlertText {

// The alert's informative text, shown as plain text with no live links.
// Qt's message box renders its informative text as rich text whenever it
// looks like markup, whatever the box's text format says; text from outside
// (a server's answer, a file system's error) must never be read as markup.
void setPlainInformativeText(QMessageBox& alert, const QString& text);

} // namespace AlertText
