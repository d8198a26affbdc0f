/*
 * Plays a media player's video by painting its frames as images, under a floating bar for play,
 * pause and seeking. setPlayer routes the player's video into sink_, whose frames are turned
 * upright, kept in frame_ and painted fitted and centred. The player's state, duration and
 * position signals drive the button and the slider, which act back on the player. With no player
 * the controls are disabled.
 */
#include "History/Preview/HistoryPreviewVideoView.h"

#include "UI/AdaptiveChromeSurfaceView.h"

#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QSlider>
#include <QToolButton>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

constexpr int controlsHeight = 34;
constexpr int controlsMargin = 12;

// Playback goes through FFmpeg, which the rest of the program decodes with
// too, unless the user chose another backend. Qt reads the choice once, when
// the first multimedia object is made.
QWidget* choosingMediaBackend(QWidget* parent)
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
    return parent;
}

} // namespace

// The base class is initialised before the members, so the backend is settled before the
// QVideoSink is made.
HistoryPreviewVideoView::HistoryPreviewVideoView(QWidget* parent)
    : QWidget(choosingMediaBackend(parent))
    , sink_(new QVideoSink(this))
    , controls_(new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::floating, 8, 1, this))
    , playButton_(new QToolButton(controls_))
    , slider_(new QSlider(Qt::Horizontal, controls_))
{
    // Frames are drawn here rather than in a native video window, so that the
    // controls can float above them.
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        QImage image = frame.toImage();
        // A recording turned by its container's display matrix shows upright.
        if (frame.rotationAngle() != QVideoFrame::Rotation0) {
            // The frame's own rotation wins over frameTransform_, so a turn known from both is not
            // applied twice. The enum's value is the angle in degrees.
            image = image.transformed(QTransform().rotate(double(int(frame.rotationAngle()))));
        } else if (!frameTransform_.isIdentity()) {
            image = image.transformed(frameTransform_);
        }
        if (frame.mirrored()) {
            // Flipped left to right after the turn; with a quarter turn the other order would give
            // a different picture.
            image = image.mirrored(true, false);
        }
        frame_ = std::move(image);
        update();
    });
    auto* row = new QHBoxLayout(controls_);
    row->setContentsMargins(8, 4, 10, 4);
    row->addWidget(playButton_);
    row->addWidget(slider_, 1);
    playButton_->setAutoRaise(true);
    // Neither control takes the focus, so a click on the bar does not draw key presses away from
    // the widget that has it.
    playButton_->setFocusPolicy(Qt::NoFocus);
    slider_->setFocusPolicy(Qt::NoFocus);
    connect(playButton_, &QToolButton::clicked, this, [this] {
        if (!player_) {
            return;
        }
        if (player_->playbackState() == QMediaPlayer::PlayingState) {
            player_->pause();
        } else {
            player_->play();
        }
    });
    // sliderMoved comes from the user's dragging and not from setValue, so following the playback
    // position never causes a seek.
    connect(slider_, &QSlider::sliderMoved, this, [this](int position) {
        if (player_) {
            player_->setPosition(position);
        }
    });
    updateControls();
}

void HistoryPreviewVideoView::setPlayer(QMediaPlayer* player)
{
    if (player_) {
        // Otherwise the old player would go on moving the slider and button of the new one.
        disconnect(player_, nullptr, this, nullptr);
    }
    player_ = player;
    frame_ = QImage();
    frameTransform_ = QTransform();
    update();
    if (player) {
        player->setVideoOutput(sink_);
        connect(player, &QMediaPlayer::playbackStateChanged, this, [this] { updateControls(); });
        // The slider counts milliseconds, as the player does: a 90 s recording gives 0 to 90000.
        connect(player, &QMediaPlayer::durationChanged, this,
            [this](qint64 duration) { slider_->setRange(0, int(duration)); });
        connect(player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
            // While the user holds the handle, playback must not pull it away.
            if (!slider_->isSliderDown()) {
                slider_->setValue(int(position));
            }
        });
    }
    // Read at once, since the new player may already be playing and would then send no state
    // change.
    updateControls();
}

void HistoryPreviewVideoView::setFrameTransform(const QTransform& transform)
{
    // Only the turn and mirroring count; QImage::transformed drops the offset anyway.
    frameTransform_ = QTransform(transform.m11(), transform.m12(), transform.m21(), transform.m22(), 0, 0);
}

void HistoryPreviewVideoView::updateControls()
{
    const bool playing = player_ && player_->playbackState() == QMediaPlayer::PlayingState;
    playButton_->setText(playing ? QStringLiteral("\u23F8") : QStringLiteral("\u25B6"));
    controls_->setEnabled(player_ != nullptr);
}

void HistoryPreviewVideoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A view 600 wide gives min(576, 480) = 480 with the left edge at 60; one 300 wide gives 276
    // at 12.
    const int barWidth = std::min(width() - 2 * controlsMargin, 480);
    controls_->setGeometry(
        (width() - barWidth) / 2, height() - controlsHeight - controlsMargin, barWidth, controlsHeight);
    controls_->raise();
}

void HistoryPreviewVideoView::paintEvent(QPaintEvent*)
{
    // After setPlayer nothing is drawn until the first frame arrives.
    if (frame_.isNull()) {
        return;
    }
    const QSizeF fitted = QSizeF(frame_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), frame_);
}
