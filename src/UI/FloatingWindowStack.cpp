/*
 * Keeps floating windows in one list and derives their order from it: by level, then by the
 * sequence number given when a window last came to the front. Windows set up by configure bypass
 * the window manager; those added by track stay under its control and are followed through
 * ManagedWindowWatch. orderFront, orderOut and the capture methods change what is visible, and
 * restack turns the order into X11 stacking. A window has to be configured or tracked first, since
 * orderFront ignores one without an entry.
 */
#include "UI/FloatingWindowStack.h"

#include "UI/WindowFrame.h"
#include "UI/WindowShapeMask.h"
#include "UI/X11/X11WindowHints.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// Tells the stack when a tracked window is shown or hidden, and when the
// window manager has put it on screen: only then does its frame exist.
class ManagedWindowWatch final : public QObject {
public:
    // The window is the watch's parent, so the watch is deleted together with it and needs no
    // other owner.
    ManagedWindowWatch(QWidget* window, std::function<void(QEvent::Type)> changed)
        : QObject(window)
        , window_(window)
        , changed_(std::move(changed))
    {
        window->installEventFilter(this);
        watchNativeWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == window_ && (type == QEvent::Show || type == QEvent::Hide)) {
            changed_(type);
        } else if (watched == window_ && type == QEvent::WinIdChange) {
            watchNativeWindow();
        } else if (watched == nativeWindow_ && type == QEvent::Expose && nativeWindow_->isExposed()) {
            changed_(type);
        }
        // False lets the event go on to its receiver; the filter only listens.
        return false;
    }

private:
    void watchNativeWindow()
    {
        if (nativeWindow_) {
            nativeWindow_->removeEventFilter(this);
        }
        // The handle is null until the native window exists and changes when Qt recreates it;
        // WinIdChange leads back here in both cases.
        nativeWindow_ = window_->windowHandle();
        if (nativeWindow_) {
            nativeWindow_->installEventFilter(this);
        }
    }

    QWidget* window_;
    QPointer<QWindow> nativeWindow_;
    std::function<void(QEvent::Type)> changed_;
};

} // namespace

FloatingWindowStack& FloatingWindowStack::shared()
{
    static FloatingWindowStack stack;
    return stack;
}

void FloatingWindowStack::prune()
{
    // Erasing can invalidate Entry pointers, so the methods that prune look up their entry only
    // afterwards.
    std::erase_if(entries_, [](const Entry& e) { return e.window.isNull(); });
}

FloatingWindowStack::Entry* FloatingWindowStack::entry(const QWidget* window)
{
    for (auto& e : entries_) {
        if (e.window == window) {
            return &e;
        }
    }
    return nullptr;
}

const FloatingWindowStack::Entry* FloatingWindowStack::entry(const QWidget* window) const
{
    return const_cast<FloatingWindowStack*>(this)->entry(window);
}

void FloatingWindowStack::applyFlags(QWidget* window, const Entry& entry)
{
    const FloatingWindowOptions& options = entry.options;
    // Bypassing the window manager means that it neither places nor stacks these windows, which
    // leaves their stacking to this class.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
    if (options.keyboard == FloatingWindowOptions::Keyboard::none) {
        flags |= Qt::WindowDoesNotAcceptFocus;
    }
    if (options.mouse == FloatingWindowOptions::Mouse::ignored) {
        flags |= Qt::WindowTransparentForInput;
    }
    // setWindowFlags hides a visible window, so its state is noted first. Bringing it back through
    // orderFront also gives it a new sequence number, which puts it on top of its level.
    const bool wasVisible = window->isVisible();
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // Without a compositing manager the server shows an alpha channel as
    // black: such windows are opaque (the palette's window colour under the
    // content) and cut to their rounded shape instead.
    window->setAttribute(Qt::WA_TranslucentBackground, entry.translucent);
    auto* mask = window->findChild<WindowShapeMask*>(QString(), Qt::FindDirectChildrenOnly);
    if (!entry.translucent && options.shape.cornerRadius > 0) {
        if (!mask) {
            new WindowShapeMask(window, options.shape.inset, options.shape.cornerRadius);
        }
    } else if (mask) {
        // Deleting the helper is followed by clearMask so that a window that no longer needs the
        // shape is not left cut to it.
        delete mask;
        window->clearMask();
    }
    window->setAttribute(Qt::WA_TransparentForMouseEvents, options.mouse == FloatingWindowOptions::Mouse::ignored);
    if (wasVisible) {
        orderFront(window);
    }
}

void FloatingWindowStack::configure(QWidget* window, const FloatingWindowOptions& options)
{
    prune();
    Entry* e = entry(window);
    if (e) {
        e->options = options;
    } else {
        // Asked once, when the window is first configured; configuring it again keeps the stored
        // answer and replaces only the options.
        const bool translucent
            = compositingProbe_ ? compositingProbe_() : X11WindowHints::isCompositingManagerRunning();
        entries_.push_back(Entry { window, options, 0, translucent });
        e = &entries_.back();
    }
    applyFlags(window, *e);
    if (e->translucent && !compositingProbe_ && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // A window Qt could give no visual with alpha is made opaque and
        // shaped after all.
        window->winId();
        // The native window exists by now, so its format tells what was really granted. applyFlags
        // runs a second time because both the translucency attribute and the shape mask depend on
        // the answer.
        if (window->windowHandle() && window->windowHandle()->format().alphaBufferSize() <= 0) {
            e->translucent = false;
            applyFlags(window, *e);
        }
    }
}

bool FloatingWindowStack::isTranslucent(const QWidget* window) const
{
    const Entry* e = entry(window);
    return e && e->translucent;
}

void FloatingWindowStack::setCompositingProbe(std::function<bool()> probe)
{
    compositingProbe_ = std::move(probe);
}

void FloatingWindowStack::setMouse(QWidget* window, FloatingWindowOptions::Mouse mouse)
{
    Entry* e = entry(window);
    // applyFlags would take a managed window away from the window manager, and for an unchanged
    // mode it would hide and show the window for nothing.
    if (!e || e->managed || e->options.mouse == mouse) {
        return;
    }
    e->options.mouse = mouse;
    applyFlags(window, *e);
}

void FloatingWindowStack::track(QWidget* window, int level)
{
    prune();
    // Tracking a window again only changes its level; a second watch would handle every event
    // twice.
    if (Entry* e = entry(window)) {
        e->options.level = level;
        return;
    }
    FloatingWindowOptions options;
    options.level = level;
    options.keyboard = FloatingWindowOptions::Keyboard::accepted;
    entries_.push_back(Entry { .window = window, .options = options, .translucent = false, .managed = true });
    // Creates the native window now, so that the watch finds a handle on which to listen for
    // Expose.
    window->winId();
    QPointer<QWidget> watched(window);
    new ManagedWindowWatch(window, [this, watched](QEvent::Type type) {
        // Looked up on each event instead of being captured, since the list can change in between.
        Entry* e = entry(watched);
        if (!e) {
            return;
        }
        if (type == QEvent::Show) {
            // Being shown counts as coming to the front of its level; Hide and Expose leave the
            // order alone and only cause a restack.
            e->sequence = nextSequence_++;
        }
        scheduleRestack();
    });
}

void FloatingWindowStack::orderFront(QWidget* window)
{
    prune();
    Entry* e = entry(window);
    if (!e) {
        return;
    }
    e->sequence = nextSequence_++;
    // A window that would appear inside a kept area is hidden and marked instead. releaseKeptArea
    // calls this method again for it once no kept area is in the way.
    if (inKeptArea(window)) {
        e->heldOut = true;
        if (window->isVisible()) {
            window->setVisible(false);
            X11WindowHints::syncWithServer();
        }
        return;
    }
    e->heldOut = false;
    window->setVisible(true);
    X11WindowHints::markAboveAndSticky(window->windowHandle());
    if (e->options.mouse == FloatingWindowOptions::Mouse::accepted) {
        X11WindowHints::acceptPointerInput(window->windowHandle());
    }
    restack();
    // A window shown again is mapped by Qt a moment later, on top of
    // everything; stack once more after that.
    scheduleRestack();
}

void FloatingWindowStack::scheduleRestack()
{
    if (restackPending_) {
        return;
    }
    // The flag folds the requests made before control returns to the event loop into one restack.
    // It is cleared before that restack runs, so a request made from then on is queued anew.
    restackPending_ = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        restackPending_ = false;
        restack();
    });
}

void FloatingWindowStack::restack()
{
    prune();
    const std::vector<QWidget*> order = visibleWindowsInOrder();
    // The window manager stacks the frames of the windows it manages below
    // ours that bypass it. Ours above the highest managed window on screen
    // are raised, lowest level first; each of the others goes right under
    // the frame, or the window of ours, above it.
    std::vector<quint32> frames(order.size(), 0);
    // With the order A, M, B, where M is managed and has its frame on screen, this ends up as 2: B
    // is raised, and the last loop passes M and puts A right under M's frame. Without a frame on
    // screen it stays 0 and all of our own windows are raised.
    size_t firstRaised = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (entry(order[i])->managed) {
            frames[i] = X11WindowHints::viewableTopLevel(order[i]->windowHandle());
            // A managed window without a frame yet gives 0 and is passed over; its Expose event
            // schedules another restack later.
            firstRaised = frames[i] != 0 ? i + 1 : firstRaised;
        }
    }
    for (size_t i = firstRaised; i < order.size(); ++i) {
        if (!entry(order[i])->managed) {
            order[i]->raise();
        }
    }
    quint32 above = 0;
    for (size_t i = firstRaised; i-- > 0;) {
        if (entry(order[i])->managed) {
            above = frames[i] != 0 ? frames[i] : above;
        } else if (above != 0) {
            X11WindowHints::stackBelow(order[i]->windowHandle(), above);
            // The next window down goes under this one, not under the frame, which keeps our own
            // windows in order among themselves.
            above = quint32(order[i]->winId());
        }
    }
}

void FloatingWindowStack::orderOut(QWidget* window)
{
    if (Entry* e = entry(window)) {
        // Otherwise releaseKeptArea would bring back a window that has been ordered out in the
        // meantime.
        e->heldOut = false;
    }
    if (window) {
        window->setVisible(false);
    }
}

int FloatingWindowStack::level(const QWidget* window) const
{
    const Entry* e = entry(window);
    return e ? e->options.level : 0;
}

std::vector<QWidget*> FloatingWindowStack::visibleWindowsInOrder() const
{
    std::vector<const Entry*> visible;
    for (const auto& e : entries_) {
        if (e.window && e.window->isVisible()) {
            visible.push_back(&e);
        }
    }
    // The result runs from bottom to top. Entries equal in level and sequence keep their order in
    // the list, because the sort is stable.
    std::stable_sort(visible.begin(), visible.end(), [](const Entry* a, const Entry* b) {
        if (a->options.level != b->options.level) {
            return a->options.level < b->options.level;
        }
        return a->sequence < b->sequence;
    });
    std::vector<QWidget*> result;
    for (const Entry* e : visible) {
        result.push_back(e->window.data());
    }
    return result;
}

std::map<quint32, int> FloatingWindowStack::levelsByWindowID() const
{
    std::map<quint32, int> levels;
    for (const auto& e : entries_) {
        // internalWinId, unlike winId, does not create a native window, so this query has no side
        // effect.
        if (e.window && !e.managed && e.window->isVisible() && e.window->internalWinId()) {
            levels[quint32(e.window->internalWinId())] = e.options.level;
        }
    }
    return levels;
}

bool FloatingWindowStack::hiddenForCaptures(const QWidget* window) const
{
    // The comparison is strict: a window exactly at overlayPanel stays in captures.
    return level(window) > FloatingWindowLevel::overlayPanel;
}

bool FloatingWindowStack::inKeptArea(const QWidget* window) const
{
    if (!hiddenForCaptures(window)) {
        return false;
    }
    const QRectF frame(WindowFrame::onScreen(*window));
    return std::any_of(
        keptAreas_.begin(), keptAreas_.end(), [&frame](const auto& area) { return area.second.intersects(frame); });
}

std::function<void()> FloatingWindowStack::keepOutOf(const QRectF& area)
{
    // Areas are told apart by id and not by rectangle, so two callers can keep the same area and
    // release it independently.
    const quint64 id = nextKeptArea_++;
    // Stored before the loop, because inKeptArea reads this map. The loop itself goes over a
    // snapshot, so hiding windows does not disturb it.
    keptAreas_.emplace(id, area);
    bool hidden = false;
    for (QWidget* w : visibleWindowsInOrder()) {
        if (inKeptArea(w)) {
            entry(w)->heldOut = true;
            w->setVisible(false);
            hidden = true;
        }
    }
    if (hidden) {
        X11WindowHints::syncWithServer();
    }
    // The area stays in force until the caller runs this function; a second run finds no id to
    // erase.
    return [this, id] { releaseKeptArea(id); };
}

void FloatingWindowStack::releaseKeptArea(quint64 id)
{
    keptAreas_.erase(id);
    prune();
    // Collected first, because orderFront prunes the list and must not do so while it is being
    // walked.
    std::vector<QPointer<QWidget>> held;
    for (const Entry& e : entries_) {
        if (e.heldOut) {
            held.push_back(e.window);
        }
    }
    for (const QPointer<QWidget>& w : held) {
        // Another kept area may still cover the window; it then stays marked until that area is
        // released too.
        if (w && !inKeptArea(w)) {
            orderFront(w);
        }
    }
}

QWidget* FloatingWindowStack::windowAt(QPoint globalPoint) const
{
    const std::vector<QWidget*> order = visibleWindowsInOrder();
    // The order runs from bottom to top, so walking it backwards finds the topmost match first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Entry* e = entry(*it);
        if (e->options.mouse == FloatingWindowOptions::Mouse::accepted
            && WindowFrame::onScreen(**it).contains(globalPoint)) {
            return *it;
        }
    }
    return nullptr;
}

QWidget* FloatingWindowStack::keyboardWindowBelow(int level) const
{
    const std::vector<QWidget*> order = visibleWindowsInOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Entry* e = entry(*it);
        // Strictly lower, so a window at the given level is not returned.
        if (e->options.level < level && e->options.keyboard == FloatingWindowOptions::Keyboard::accepted) {
            return *it;
        }
    }
    return nullptr;
}

std::function<void()> FloatingWindowStack::hideForCapture()
{
    std::vector<QPointer<QWidget>> hidden;
    for (QWidget* w : visibleWindowsInOrder()) {
        if (hiddenForCaptures(w)) {
            w->setVisible(false);
            // Guarded pointers, since a window may be destroyed before the returned function runs.
            // heldOut is left alone, so releaseKeptArea does not bring these windows back early on
            // account of this call.
            hidden.emplace_back(w);
        }
    }
    if (hidden.empty()) {
        return [] {};
    }
    X11WindowHints::syncWithServer();
    return [this, hidden] {
        for (const QPointer<QWidget>& w : hidden) {
            if (w) {
                // Shown directly and not through orderFront, so configured windows keep their
                // sequence numbers and return to their old places in the restack below.
                w->setVisible(true);
            }
        }
        restack();
    };
}
