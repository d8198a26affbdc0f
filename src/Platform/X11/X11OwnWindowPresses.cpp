/*
 * Finds which of the application's windows got a press of a given kind and server time. The native
 * event filter records presses as they arrive, while findReceiver() queues a question and sends a
 * marker behind it. The marker's return makes the filter look up the oldest question and post its
 * answer to the event loop.
 */
#include "Platform/X11/X11OwnWindowPresses.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

#include <xcb/xinput.h>

namespace {

// Far more than can be typed while one question waits for its marker.
constexpr size_t kPressesKept = 64;

// Stands in when there is no X connection. It answers 0 inside the call itself, whereas the X11
// class answers later from the event loop.
class NoOwnWindowPresses final : public OwnWindowPresses {
public:
    void findReceiver(Kind, quint32, QObject* context, std::function<void(quintptr window)> answer) override
    {
        if (context) {
            answer(0);
        }
    }
};

} // namespace

X11OwnWindowPresses::X11OwnWindowPresses(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection)
    , marker_(xcb_generate_id(connection))
{
    // The values follow the order of the mask bits: override-redirect first, then the event mask.
    // Without the property mask no marker would come back.
    const uint32_t values[] = { 1, XCB_EVENT_MASK_PROPERTY_CHANGE };
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, marker_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_flush(connection_);
    // The server assigns the opcode at run time, and generic events carry it to name their
    // extension.
    if (const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection_, &xcb_input_id);
        xinput && xinput->present) {
        xinputOpcode_ = xinput->major_opcode;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11OwnWindowPresses::~X11OwnWindowPresses()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
    }
    xcb_destroy_window(connection_, marker_);
    xcb_flush(connection_);
}

void X11OwnWindowPresses::findReceiver(
    Kind kind, quint32 serverTimeMs, QObject* context, std::function<void(quintptr window)> answer)
{
    questions_.push_back({ kind, serverTimeMs, context, std::move(answer) });
    const quint32 value = ++markersSent_;
    xcb_change_property(
        connection_, XCB_PROP_MODE_REPLACE, marker_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof value, &value);
    // Without the flush the marker could sit in xcb's output buffer and the question would stay
    // open.
    xcb_flush(connection_);
}

// Presses are only noted and go on to Qt; just the marker's own notification is swallowed.
bool X11OwnWindowPresses::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
    case XCB_KEY_PRESS: {
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        remember(Kind::key, press->time, press->event);
        return false;
    }
    case XCB_BUTTON_PRESS: {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        remember(Kind::button, press->time, press->event);
        return false;
    }
    case XCB_GE_GENERIC: {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        // Event type numbers are reused between extensions, so the opcode has to match as well.
        if (xinputOpcode_ != 0 && generic->extension == xinputOpcode_
            && generic->event_type == XCB_INPUT_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
            remember(Kind::button, press->time, press->event);
        }
        return false;
    }
    case XCB_PROPERTY_NOTIFY:
        if (reinterpret_cast<const xcb_property_notify_event_t*>(event)->window != marker_) {
            return false;
        }
        answerOldestQuestion();
        return true;
    default:
        return false;
    }
}

void X11OwnWindowPresses::remember(Kind kind, xcb_timestamp_t time, xcb_window_t window)
{
    presses_.push_back({ kind, time, window });
    // The 65th press pushes out the oldest, and a question about that one is then answered with 0.
    if (presses_.size() > kPressesKept) {
        presses_.pop_front();
    }
}

void X11OwnWindowPresses::answerOldestQuestion()
{
    if (questions_.empty()) {
        return;
    }
    Question question = std::move(questions_.front());
    // Removed even when its context is gone, or every later marker would answer the wrong
    // question.
    questions_.pop_front();
    // Searched from the newest press back, with an exact time. A key and a button press both at
    // time 1000 stay apart by kind.
    const auto press = std::find_if(presses_.rbegin(), presses_.rend(),
        [&](const Press& p) { return p.kind == question.kind && p.time == question.time; });
    const quintptr window = press != presses_.rend() ? press->window : 0;
    if (!question.context) {
        return;
    }
    // Not from inside Qt's reading of the connection: the answer may close windows.
    QTimer::singleShot(0, question.context.data(), [answer = std::move(question.answer), window] { answer(window); });
}

namespace OwnWindowPressesFactory {

std::unique_ptr<OwnWindowPresses> make()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // The marker needs some root as its parent; the first screen's is used.
    const xcb_screen_t* screen = connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
    if (!screen) {
        return std::make_unique<NoOwnWindowPresses>();
    }
    return std::make_unique<X11OwnWindowPresses>(connection, screen->root);
}

} // namespace OwnWindowPressesFactory
