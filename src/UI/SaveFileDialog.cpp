/*
 * Runs a save dialog whose accept() completes the file name, looks for an existing target and then
 * either finishes at once or asks first. The question is asynchronous: askToReplace() returns
 * while the box is open, question_ marks it as pending, and the box's finished signal leads to
 * finish() or back to the name field.
 */
#include "UI/SaveFileDialog.h"

#include "Utilities/SaveDestination.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

SaveFileDialog::SaveFileDialog(QWidget* parent, const QString& nameFilter, const QString& extension)
    : QFileDialog(parent)
    , extension_(extension)
{
    // focusNameField() looks up a child of Qt's own widget dialog, which a native dialog would not
    // show.
    setOption(QFileDialog::DontUseNativeDialog);
    // Asked here, on the name that is really written, where it can be seen.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(nameFilter);
    setDefaultSuffix(extension);
}

SaveFileDialog::~SaveFileDialog()
{
    // A hosted question belongs to the host, not to the dialog.
    delete question_.data();
}

void SaveFileDialog::accept()
{
    // A second accept while the question is open would otherwise put up another one.
    if (question_) {
        return;
    }
    const QStringList files = selectedFiles();
    const QFileInfo typed(files.value(0));
    // No name yet, or a folder: the dialog does what it does (goes into the folder).
    if (files.isEmpty() || typed.isDir()) {
        QFileDialog::accept();
        return;
    }
    const QString path = SaveDestination::withRequiredExtension(typed.filePath(), extension_);
    const QFileInfo target(path);
    // exists() follows links and is false for a dangling one, so isSymLink() makes sure that such
    // a name is asked about too.
    if (target.exists() || target.isSymLink()) {
        askToReplace(path);
        return;
    }
    finish(path);
}

void SaveFileDialog::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    focusNameField();
}

void SaveFileDialog::askToReplace(const QString& path)
{
    // A hosted box becomes the dialog's sibling, so disabling the dialog below does not disable
    // the box with it.
    const bool hosted = !isWindow() && parentWidget() != nullptr;
    auto* question = new QMessageBox(QMessageBox::Warning, windowTitle(),
        QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
        QMessageBox::Yes | QMessageBox::No, hosted ? parentWidget() : this);
    question->setDefaultButton(QMessageBox::No);
    question_ = question;
    connect(question, &QMessageBox::finished, this, [this, question, path] {
        const bool replace = question->clickedButton() == question->button(QMessageBox::Yes);
        // Cleared before finish(), so the request no longer counts as pending; the box is still
        // emitting its signal, hence deleteLater().
        question_.clear();
        question->deleteLater();
        setEnabled(true);
        if (replace) {
            finish(path);
        } else {
            focusNameField();
        }
    });
    if (!hosted) {
        question->setWindowModality(Qt::WindowModal);
        question->show();
        return;
    }
    // Inside the host, over the dialog, which takes no input meanwhile.
    question->setWindowFlags(Qt::Widget);
    question->setAutoFillBackground(true);
    question->setStyleSheet(QStringLiteral("QMessageBox { border: 1px solid palette(dark); }"));
    setEnabled(false);
    question->show();
    // Both widgets share the host's coordinates: a 400x300 dialog at (100, 100) has its centre at
    // (299, 249), and a 200x100 box with centre (99, 49) goes to (200, 200).
    question->move(geometry().center() - question->rect().center());
    question->raise();
    if (QPushButton* answer = question->defaultButton()) {
        answer->setFocus(Qt::OtherFocusReason);
    }
}

void SaveFileDialog::finish(const QString& path)
{
    chosenPath_ = path;
    QFileDialog::accept();
}

void SaveFileDialog::focusNameField()
{
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setFocus(Qt::OtherFocusReason);
        name->selectAll();
    }
}
