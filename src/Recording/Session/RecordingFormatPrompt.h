#pragma once

#include "Utilities/ScreenRecordingFormat.h"

#include <QDialog>

#include <optional>

class QPushButton;
class RecordingSaveAccessoryView;

// The modal question which format a finished recording is saved in.
class RecordingFormatPrompt final : public QDialog {
    Q_OBJECT
public:
    explicit RecordingFormatPrompt(ScreenRecordingFormat preselected, QWidget* parent = nullptr);

    // Shows the prompt and waits for the answer; none when cancelled.
    static std::optional<ScreenRecordingFormat> run(ScreenRecordingFormat preselected);

    ScreenRecordingFormat chosenFormat() const { return chosen_; }
    RecordingSaveAccessoryView* accessoryView() const { return accessory_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

private:
    ScreenRecordingFormat chosen_;
    RecordingSaveAccessoryView* accessory_;
    QPushButton* saveButton_;
    QPushButton* cancelButton_;
};
