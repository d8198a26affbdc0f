#pragma once

#include <QWidget>

class ChipBackgroundView;
class ProgressBarView;
class QLabel;
class QPropertyAnimation;
class QScreen;

// The chip of a running single-image upload: "Uploading · <provider>", a
// percentage and a thin bar. Never takes focus; clicks pass through it.
class UploadProgressWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 240;
    static constexpr int height = 56;
    // Below the top of the screen's full frame.
    static constexpr int topOffset = 80;

    explicit UploadProgressWindow(const QString& provider);

    // On the given screen, else the primary one; fades in.
    void show(QScreen* on);
    void setProgress(double value);
    // Fades out, then takes the chip off screen and deletes it.
    void dismiss();

    QString title() const;
    QString percentText() const;
    double barProgress() const;

private:
    ChipBackgroundView* background_;
    QLabel* titleLabel_;
    QLabel* percentLabel_;
    ProgressBarView* progressBar_;
    QPropertyAnimation* fade_;
};
