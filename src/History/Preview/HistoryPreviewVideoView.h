#pragma once

#include <QImage>
#include <QMediaPlayer>
#include <QPointer>
#include <QTransform>
#include <QWidget>

class QSlider;
class QToolButton;
class QVideoFrame;
class QVideoSink;

// Plays a recording, fitted with its aspect kept, with a play button and a
// position slider floating at the bottom.
class HistoryPreviewVideoView final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPreviewVideoView(QWidget* parent = nullptr);

    // The view shows the player's picture; nothing shows without one.
    void setPlayer(QMediaPlayer* player);
    QMediaPlayer* player() const { return player_; }
    // How the recording's frames are turned for showing (its container's
    // display matrix), where the player does not turn them itself.
    void setFrameTransform(const QTransform& transform);
    // The last frame the player delivered.
    const QImage& currentFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateControls();

    QVideoSink* sink_;
    QImage frame_;
    QTransform frameTransform_;
    QWidget* controls_;
    QToolButton* playButton_;
    QSlider* slider_;
    QPointer<QMediaPlayer> player_;
};
