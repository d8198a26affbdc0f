/*
 * Switches the notch island between a small label and the full panel body. setExpanded() picks the
 * target size, layoutShell() hands the matching rectangle to the shell view, which springs the
 * outline, and a separate fade drives applyAlphas() for the body and the label. The body is laid
 * out at its expanded frame in both states, so a change of state moves the outline and not the
 * controls. The label's entry count is read on a serial queue and delivered back through
 * deliveryContext_, whose destruction ends pending deliveries.
 */
#include "History/Panel/HistoryNotchRootView.h"

#include "History/Panel/HistoryNotchShellView.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "History/Panel/HistoryPanelWidgetEffects.h"
#include "History/Store/HistoryManager.h"
#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"
#include "UI/ChromeText.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"

#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Space kept free at the panel's left edge when the filter strip's width is worked out.
constexpr double headerInset = 30;

} // namespace

// Black over the panel body while it fades in or out.
class HistoryNotchFadeCover final : public QWidget {
public:
    explicit HistoryNotchFadeCover(QWidget* parent)
        : QWidget(parent)
    {
        // The cover lies above the body, so without this it would swallow presses while the body
        // is still fading in.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setAlpha(double alpha)
    {
        alpha_ = alpha;
        // At alpha 0 the cover is hidden outright, so an expanded panel does not repaint it over
        // the body.
        setVisible(alpha > 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha_)));
    }

private:
    double alpha_ = 1;
};

namespace {

// The island's rectangle of a size: centred, touching the top edge (y-up).
QRectF topCentred(const QRectF& bounds, QSizeF size)
{
    return { bounds.center().x() - size.width() / 2, bounds.height() - size.height(), size.width(), size.height() };
}

} // namespace

// Starts collapsed with the no-screen measures until updateGeometry() supplies real ones. The
// center and the store may both be null: without a center the label does not follow changes, and
// without a store it shows the title alone.
HistoryNotchRootView::HistoryNotchRootView(
    std::function<void(const HistoryEntry&)> onEditEntry, HistoryPanelServices services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
    , geometry_(HistoryNotchGeometry::geometry(std::nullopt))
    , shellView_(new HistoryNotchShellView(this))
    , contentView_(new HistoryPanelContentView(
          HistoryPanelPresentation::notch, {}, {}, std::move(onEditEntry), services_, shellView_))
    , fadeCover_(new HistoryNotchFadeCover(shellView_))
    , collapsedLabel_(new QLabel(shellView_))
    , countQueue_(std::make_unique<SerialQueue>(QStringLiteral("vistel.historyNotchCount")))
    , fade_(new QVariantAnimation(this))
    , deliveryContext_(std::make_unique<QObject>())
{
    currentSize_ = geometry_.collapsedSize();
    setAttribute(Qt::WA_TranslucentBackground);
    contentView_->hide();
    applyAlphas(0);
    contentView_->setFilterViewportWidth(geometry_.filterViewportWidth(headerInset));
    collapsedLabel_->setTextFormat(Qt::PlainText);
    collapsedLabel_->setAlignment(Qt::AlignCenter);
    collapsedLabel_->setFont(ChromeText::systemFont(12, QFont::DemiBold));
    collapsedLabel_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 230); background: transparent;"));
    QObject::connect(fade_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { applyAlphas(value.toDouble()); });
    refreshCollapsedLabel();
    if (services_.center) {
        observers_.push_back(
            services_.center->addObserver(NotificationNames::historyDidUpdate, [this] { refreshCollapsedLabel(); }));
        observers_.push_back(
            services_.center->addObserver(NotificationNames::languageDidChange, [this] { refreshCollapsedLabel(); }));
    }
}

HistoryNotchRootView::~HistoryNotchRootView()
{
    // Sources go before sinks: with the observers gone no notification starts another count, and
    // with the context gone a finished count has nowhere to deliver its use of this object. The
    // queue goes last.
    observers_.clear();
    deliveryContext_.reset();
    countQueue_.reset();
}

void HistoryNotchRootView::setOnRequestDismiss(std::function<void()> callback)
{
    contentView_->onRequestDismiss = std::move(callback);
}

void HistoryNotchRootView::setOnLockStateChanged(std::function<void(bool)> callback)
{
    contentView_->onLockStateChanged = std::move(callback);
}

// The new size is applied without a spring, which also ends one in progress; a running fade is
// left alone.
void HistoryNotchRootView::updateGeometry(const std::optional<HistoryNotchGeometry::Screen>& screen)
{
    geometry_ = HistoryNotchGeometry::geometry(screen);
    contentView_->setFilterViewportWidth(geometry_.filterViewportWidth(headerInset));
    currentSize_ = isExpanded_ ? geometry_.expandedSize() : geometry_.collapsedSize();
    layoutShell(false);
}

void HistoryNotchRootView::applyAlphas(double contentAlpha)
{
    contentAlpha_ = contentAlpha;
    // The island is black: fading the body in is lifting a black cover off it
    // (an opacity effect on the body would nest the effects of its own controls).
    fadeCover_->setAlpha(1 - contentAlpha);
    HistoryPanelWidgetEffects::setOpacity(collapsedLabel_, 1 - contentAlpha);
}

// Asking for the current state does nothing, so a repeated call does not restart the animations.
// The content view is activated before it is shown, and on an animated collapse it stays visible
// until the fade ends.
void HistoryNotchRootView::setExpanded(bool expanded, bool animated)
{
    if (expanded == isExpanded_) {
        return;
    }
    isExpanded_ = expanded;
    if (expanded) {
        currentSize_ = geometry_.expandedSize();
        contentView_->setActive(true);
        contentView_->show();
    } else {
        currentSize_ = geometry_.collapsedSize();
        contentView_->setActive(false);
        contentView_->resetTransientState(animated);
    }
    layoutShell(animated);
    fade_->stop();
    // Drops the completion handler of an earlier fade; otherwise a reversed transition would also
    // run the old one. The valueChanged connection made in the constructor stays.
    QObject::disconnect(fade_, &QVariantAnimation::finished, this, nullptr);
    const double target = expanded ? 1.0 : 0.0;
    if (animated) {
        fade_->setDuration(expanded ? 350 : 300);
        fade_->setEasingCurve(QEasingCurve::InOutQuad);
        // Starting from the alpha now shown lets a reversal continue smoothly: a collapse begun at
        // 0.4 fades from 0.4 to 0, not from 1.
        fade_->setStartValue(contentAlpha_);
        fade_->setEndValue(target);
        QObject::connect(fade_, &QVariantAnimation::finished, this, [this, expanded] {
            if (isExpanded_ != expanded) {
                return;
            }
            contentView_->setVisible(expanded);
            if (expanded) {
                contentView_->syncHoverStateWithCurrentMouse();
            }
        });
        fade_->start();
    } else {
        applyAlphas(target);
        if (!expanded) {
            contentView_->hide();
        }
    }
    if (expanded) {
        // The pointer may already rest over the body without moving, so hover is synced now, once
        // more from the event loop, and again when an animated fade ends. The posted call checks
        // the state because a collapse can come first.
        contentView_->syncHoverStateWithCurrentMouse();
        MainThread::post(deliveryContext_.get(), [this] {
            if (isExpanded_) {
                contentView_->syncHoverStateWithCurrentMouse();
            }
        });
    }
}

// Places the children from three y-up rectangles along the top edge: the current outline, the
// expanded body and the collapsed notch. In an 888 by 208 view with a 200 by 24 notch, the notch
// is at (344, 184) and the body fills the view.
void HistoryNotchRootView::layoutShell(bool animated)
{
    const QRectF bounds(0, 0, width(), height());
    shellView_->setGeometry(rect());
    const QRectF current = topCentred(bounds, currentSize_);
    const QRectF expanded = topCentred(bounds, geometry_.expandedSize());
    const QRectF notch = topCentred(bounds, geometry_.collapsedSize());
    // Taken before updateMask() replaces it, so a transition that interrupts another springs from
    // the shape on screen and not from the earlier target.
    const HistoryNotchShellView::Outline from = shellView_->presentedOutline();
    shellView_->shapeRect = current;
    shellView_->isExpanded = isExpanded_;
    shellView_->updateMask(animated, from.rect.isEmpty() ? std::nullopt : std::optional(from));
    // The body keeps its expanded frame; the outline only reveals or clips it.
    const QRectF contentYUp(expanded.x(), YUpGeometry::maxY(expanded) - HistoryNotchGeometry::contentHeight,
        expanded.width(), HistoryNotchGeometry::contentHeight);
    contentView_->setGeometry(YUpGeometry::viewToWidget(contentYUp, bounds.height()).toAlignedRect());
    fadeCover_->setGeometry(contentView_->geometry());
    // Stacking order matters: the cover goes over the body, and the label over the cover, where it
    // stays readable when the cover is opaque.
    fadeCover_->raise();
    collapsedLabel_->raise();
    const QRectF labelYUp(notch.x() + 16, notch.center().y() - 9, geometry_.notchWidth - 32, 18);
    collapsedLabel_->setGeometry(YUpGeometry::viewToWidget(labelYUp, bounds.height()).toAlignedRect());
}

void HistoryNotchRootView::resizeEvent(QResizeEvent*)
{
    layoutShell(false);
}

QString HistoryNotchRootView::collapsedLabelText() const
{
    return collapsedLabel_->text();
}

void HistoryNotchRootView::refreshCollapsedLabel()
{
    // Each call makes earlier counts stale. If a second refresh starts before the first count is
    // delivered, the first finds a newer generation and leaves the text alone.
    const quint64 generation = ++countGeneration_;
    const QString title = Localizer::string(QStringLiteral("historyMenu"));
    collapsedLabel_->setText(title);
    HistoryManager* store = services_.store;
    if (!store) {
        return;
    }
    MainThread::Delivery delivery(deliveryContext_.get());
    // The store is captured as a plain pointer and read on the queue, so it must outlive the
    // counts queued here. The label is touched only in the delivered part.
    countQueue_->async([this, store, generation, title, delivery] {
        const int count = store->entryCount();
        delivery.post([this, generation, title, count] {
            if (generation == countGeneration_) {
                collapsedLabel_->setText(title + QLatin1Char(' ') + QString::number(count));
            }
        });
    });
}
