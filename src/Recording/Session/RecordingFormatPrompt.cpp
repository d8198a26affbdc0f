/*
 * Asks for the format in a modal dialog built of a title, a message, the format picker and two
 * buttons. The picker writes its choice into chosen_, and run reads it after the dialog was
 * accepted. The dialog itself saves nothing; the caller acts on the returned format.
 */
#include "Recording/Session/RecordingFormatPrompt.h"

#include "Recording/Session/RecordingSaveAccessoryView.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// chosen_ starts as the preselected format, so saving without touching the picker returns that
// one.
RecordingFormatPrompt::RecordingFormatPrompt(ScreenRecordingFormat preselected, QWidget* parent)
    : QDialog(parent)
    , chosen_(preselected)
{
    setWindowTitle(Localizer::string(QStringLiteral("recordingFormatChoiceTitle")));
    setModal(true);
    auto* title = new QLabel(Localizer::string(QStringLiteral("recordingFormatChoiceTitle")), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* message = new QLabel(Localizer::string(QStringLiteral("recordingFormatChoiceMessage")), this);
    message->setWordWrap(true);
    accessory_ = new RecordingSaveAccessoryView(
        preselected, [this](ScreenRecordingFormat format) { chosen_ = format; }, this);
    auto* buttons = new QDialogButtonBox(this);
    saveButton_
        = buttons->addButton(Localizer::string(QStringLiteral("saveRecordingPrompt")), QDialogButtonBox::AcceptRole);
    cancelButton_
        = buttons->addButton(Localizer::string(QStringLiteral("shortcutCancel")), QDialogButtonBox::RejectRole);
    // Return saves with the format now chosen.
    saveButton_->setDefault(true);
    // The roles given to the buttons decide which of these two signals the box emits.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* icon = new QLabel(this);
    const int side = 48;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    auto* text = new QVBoxLayout();
    text->addWidget(title);
    text->addWidget(message);
    // Made without a parent: the layouts belong to the dialog once they are added to the outer
    // one.
    auto* top = new QHBoxLayout();
    top->addWidget(icon);
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(accessory_);
    layout->addWidget(buttons);
}

std::optional<ScreenRecordingFormat> RecordingFormatPrompt::run(ScreenRecordingFormat preselected)
{
    RecordingFormatPrompt prompt(preselected);
    // Shown before exec so that raise and activateWindow act on a visible window.
    prompt.show();
    prompt.raise();
    prompt.activateWindow();
    // exec runs its own event loop, so timers and signals of the program go on while this call
    // waits. Escape and closing the window count as rejection, like the cancel button.
    if (prompt.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return prompt.chosenFormat();
}
