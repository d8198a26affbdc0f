#pragma once

#include "Utilities/ScreenRecordingFormat.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

// The format row of the save prompt: a label and a pop-up list of MP4 and GIF.
class RecordingSaveAccessoryView final : public QWidget {
    Q_OBJECT
public:
    RecordingSaveAccessoryView(ScreenRecordingFormat initialFormat,
        std::function<void(ScreenRecordingFormat)> onFormatChanged, QWidget* parent = nullptr);

    QComboBox* popup() const { return popup_; }
    ScreenRecordingFormat selectedFormat() const;

private:
    void formatDidChange();

    QComboBox* popup_;
    QLabel* label_;
    std::function<void(ScreenRecordingFormat)> onFormatChanged_;
};
