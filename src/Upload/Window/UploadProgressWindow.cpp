/*
 * Shows a running upload as a small chip near the top of a screen, with a title and percentage
 * above a bar. The owner shows it, feeds it fractions and finally calls dismiss(), after which the
 * window deletes itself and must not be used. One opacity animation serves both fades; where the
 * window is not translucent, it appears and disappears at once.
 */
#include "Upload/Window/UploadProgressWindow.h"

#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"
#include "UI/FloatingWindowStack.h"
#include "Upload/Window/ChipBackgroundView.h"
#include "Upload/Window/ProgressBarView.h"
#include "Utilities/Localizer.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int fadeMs = 180;

} // namespace

UploadProgressWindow::UploadProgressWindow(const QString& provider)
    : QWidget(nullptr)
    , background_(new ChipBackgroundView(this))
    , titleLabel_(new QLabel(background_))
    , percentLabel_(new QLabel(QStringLiteral("0%"), background_))
    , progressBar_(new ProgressBarView(background_))
    , fade_(new QPropertyAnimation(this, "windowOpacity", this))
{
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::uploadProgress, FloatingWindowOptions::Mouse::ignored,
            FloatingWindowOptions::Keyboard::none, { 1, 10 } });
    setFixedSize(width, height);
    background_->setGeometry(0, 0, width, height);

    const QColor label = AdaptiveChrome::labelColor(AdaptiveChrome::appearance(*this));
    // Set before the text, so a provider name that contains markup is shown literally.
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setText(Localizer::string(QStringLiteral("uploadingTitle")) + QStringLiteral(" \u00B7 ") + provider);
    titleLabel_->setFont(ChromeText::systemFont(11, QFont::Medium));
    percentLabel_->setFont(ChromeText::monospacedDigitFont(11, QFont::DemiBold));
    percentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Together with the equal-width digits, this keeps the title from shifting when the percentage
    // gains a digit, as long as the text fits.
    percentLabel_->setMinimumWidth(36);
    for (QLabel* text : { titleLabel_, percentLabel_ }) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, label);
        text->setPalette(palette);
    }

    // Title and percentage on one line 9 points from the top, the bar 10
    // points above the bottom, 12 points from either side.
    auto* column = new QVBoxLayout(background_);
    column->setContentsMargins(12, 9, 12, 10);
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(titleLabel_, 1);
    line->addWidget(percentLabel_, 0);
    column->addLayout(line);
    column->addStretch(1);
    progressBar_->setFixedHeight(4);
    column->addWidget(progressBar_);
}

void UploadProgressWindow::show(QScreen* on)
{
    QScreen* screen = on ? on : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect frame = screen->geometry();
        // The screen's own origin counts on a second display: for a screen at x 1920 that is 1920
        // wide, a 240 wide chip would go to 1920 + 840 = 2760.
        move(frame.x() + (frame.width() - width) / 2, frame.y() + topOffset);
    }
    const bool fades = FloatingWindowStack::shared().isTranslucent(this);
    // Set before the window is ordered front, so a fading chip does not flash at full opacity
    // first.
    setWindowOpacity(fades ? 0 : 1);
    FloatingWindowStack::shared().orderFront(this);
    if (fades) {
        fade_->stop();
        fade_->setDuration(fadeMs);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        fade_->start();
    }
}

void UploadProgressWindow::setProgress(double value)
{
    const double clamped = std::clamp(value, 0.0, 1.0);
    progressBar_->setProgress(clamped);
    // Truncated rather than rounded, so 0.999 reads 99% and 100% appears only at a full 1.0.
    percentLabel_->setText(QString::number(int(std::trunc(clamped * 100))) + u'%');
}

void UploadProgressWindow::dismiss()
{
    const auto gone = [this] {
        FloatingWindowStack::shared().orderOut(this);
        deleteLater();
    };
    // Ends a fade-in that is still running, since the same animation is about to be reused.
    fade_->stop();
    if (!FloatingWindowStack::shared().isTranslucent(this)) {
        gone();
        return;
    }
    fade_->setDuration(fadeMs);
    // Starts from the current opacity: a chip dismissed at 0.4 during its fade-in goes down from
    // 0.4 without jumping to 1.
    fade_->setStartValue(windowOpacity());
    fade_->setEndValue(0.0);
    // Connected only here, because the fade-in runs on the same animation and its end must not
    // remove the window.
    connect(fade_, &QPropertyAnimation::finished, this, gone);
    fade_->start();
}

QString UploadProgressWindow::title() const
{
    return titleLabel_->text();
}

QString UploadProgressWindow::percentText() const
{
    return percentLabel_->text();
}

double UploadProgressWindow::barProgress() const
{
    return progressBar_->progress();
}
