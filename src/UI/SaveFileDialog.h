#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>

// A save dialog for files of one type. A name without the type's extension
// gets it ("shot.v2" is saved as "shot.v2.png"), and a name that is taken is
// answered before anything is replaced, by a question that shows where the
// dialog shows: over it as a window of its own, or beside it in the same
// host when the dialog lives inside another window (the capture overlay), so
// that nothing opens unseen under that window.
class SaveFileDialog final : public QFileDialog {
    Q_OBJECT
public:
    // `nameFilter` as the dialog shows it ("PNG (*.png)"); `extension` without the dot.
    SaveFileDialog(QWidget* parent, const QString& nameFilter, const QString& extension);
    ~SaveFileDialog() override;

    // The file to write, once the dialog has been accepted.
    const QString& chosenPath() const { return chosenPath_; }
    // The question about replacing a file, while it is asked.
    QMessageBox* replaceQuestion() const { return question_; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void askToReplace(const QString& path);
    void finish(const QString& path);
    void focusNameField();

    QString extension_;
    QString chosenPath_;
    QPointer<QMessageBox> question_;
};
