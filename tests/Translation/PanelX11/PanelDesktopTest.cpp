/*
 * Opens the panel on a real X11 desktop and sends it keys and clicks through xdotool, to check
 * focus, closing and the clipboard as a user meets them. Most services are faked, but button
 * presses are watched by a real monitor, so a click in another program's window goes the way it
 * does in use. Because input arrives from outside the process, tests first wait until a window is
 * exposed or focused, then send input, then wait for its effect. The last tests repeat this with a
 * window manager running, which changes who gets the keyboard.
 */
#include "Platform/CancellationError.h"
#include "Platform/GlobalInputMonitor.h"
#include "Translation/OCRProviderError.h"
#include "support/panel/FakePanelServices.h"
#include "Translation/Panel/AnimatedGradientTextLabel.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "support/panel/PanelTestSupport.h"
#include "Translation/Panel/PanelTextView.h"
#include "Translation/Panel/TranslationResultView.h"
#include "Translation/TranslationService.h"
#include "UI/X11/X11WindowHints.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/http/LocalHttpServer.h"
#include "support/x11/RootScreenshot.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTextDocument>
#include <QWindow>

#include <gtest/gtest.h>

#include <future>

using namespace PanelTestSupport;

namespace {

// Input through XTest, as a user at the desktop would send it.
void clickAt(QPoint global)
{
    // The move and the press go out in one command, so the press lands where the pointer was just
    // put.
    xdotool({ "mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1" });
}

// The viewport is the part that shows the text, without the frame or scroll bars of the view
// around it.
QPoint centreOf(const PanelTextView* view)
{
    return view->viewport()->mapToGlobal(view->viewport()->rect().center());
}

// Clicks into the view once the panel has settled: the view is under its
// centre, which has not moved since the last pass of the event loop.
void clickInto(const PanelTextView* view)
{
    // Starts at the origin and then holds the centre seen in the previous pass, so the view has to
    // be found at the same place twice running before it counts as settled.
    QPoint point;
    const bool settled = TestSupport::waitUntil(
        [&] {
            const QPoint now = centreOf(view);
            // widgetAt() returns the innermost widget at a point, which for a text view is its
            // viewport. The comparison also fails while something else covers the view.
            const bool same = now == point && QApplication::widgetAt(now) == view->viewport();
            point = now;
            return same;
        },
        20000);
    // ASSERT leaves this helper but not the test that called it, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(settled) << "the view did not settle";
    clickAt(point);
}

// Whether the whole text of the view is selected.
bool allSelected(const PanelTextView* view)
{
    // The document counts a closing paragraph mark as a character: "Hello" has a count of 6, and a
    // selection of all of it runs from 0 to 5.
    const QTextCursor cursor = view->textCursor();
    return cursor.selectionStart() == 0 && cursor.selectionEnd() == view->document()->characterCount() - 1;
}

// Its content does not matter, since recognition is faked and gives its own answer.
PointImage whiteImage()
{
    QImage pixels(600, 200, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    return PointImage::fromPixels(pixels);
}

// One event of a chat stream, closed by a blank line. The text goes through a JSON array to be
// quoted and escaped, then the brackets are cut off: Bonjour becomes ["Bonjour"] and then
// "Bonjour" with its quotes.
QByteArray delta(const QString& text)
{
    return "data: {\"choices\":[{\"delta\":{\"content\":"
        + QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact).mid(1).chopped(1) + "}}]}\n\n";
}

// Holds a live input monitor beside the faked services. Tests open the panel themselves or with
// openRecognition(), and TearDown closes whatever is left open.
class PanelDesktopTest : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        // A skip or a fatal failure in the base class ends its own SetUp but not this one, so it
        // has to be asked for before the monitor is made.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        monitor = GlobalInputMonitorFactory::make();
        ASSERT_TRUE(monitor->isAvailable());
    }

    void TearDown() override
    {
        if (OCRTranslatePanel::current()) {
            OCRTranslatePanel::current()->dismiss();
        }
        // Runs pending deletions now, so that a dismissed panel is gone before the monitor and the
        // fakes it was given are destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    OCRTranslatePanelServices services()
    {
        OCRTranslatePanelServices live = fakes.services();
        // One service is taken from the live set, so presses anywhere on the desktop reach the
        // panel. It is built on a plain pointer to the monitor, which has to stay alive while the
        // panel uses it.
        live.watchButtonPresses = OCRTranslatePanelServices::live(monitor.get()).watchButtonPresses;
        return live;
    }

    // Opens a panel that shows "Hello" as its recognised text. It returns once the window is
    // exposed, because a click or key sent earlier could miss it.
    QPointer<OCRTranslatePanel> openRecognition()
    {
        fakes.result = OCRResult(QStringLiteral("Hello"), {}, OCRProviderKind::apple);
        QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentTextRecognition(
            whiteImage(), QRectF(0, 0, 500, 200), QGuiApplication::primaryScreen(), std::nullopt, services());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return panel->isOCRReady() && panel->isVisible(); }));
        QWindow* window = panel->windowHandle();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return window && window->isExposed(); }));
        return panel;
    }

    // A window of another client, right of the panel.
    QPoint otherClientWindowCentre()
    {
        // The centre is worked out in whole numbers from the first and last pixel: 1500 and 1699
        // give 1599, 500 and 649 give 574.
        const QRect rect(1500, 500, 200, 150);
        server->createWindow(rect, 0x3366aa);
        // Waits for the server to have handled the request, so that the window is there before a
        // click is sent to it.
        server->sync();
        return rect.center();
    }

    TestSupport::ScopedDefaults defaults;
    std::unique_ptr<GlobalInputMonitor> monitor;
    FakePanelServices fakes;
};

// Ctrl+V typed into a view that only shows text leaves it as it was (its
// Copy would otherwise hand out what was pasted).
TEST_F(PanelDesktopTest, PastingIntoAReadOnlyViewChangesNothing)
{
    // The services come in as an argument, so that a row of the table can replace one of them
    // before the panel opens.
    const auto recognitionPanel = [](OCRTranslatePanelServices live) {
        QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentTextRecognition(
            whiteImage(), QRectF(0, 0, 500, 200), QGuiApplication::primaryScreen(), std::nullopt, live);
        return panel->ocrTextView();
    };
    const auto translationPanel = [this] {
        fakes.kinds = { TranslationProviderKind::openai };
        // More than one row opens a translation, and the streams of earlier rows stay in the list.
        // Once it has grown past this count, last() is the stream of the new panel.
        const qsizetype opened = fakes.streams.size();
        QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentTextTranslation(
            QStringLiteral("bonjour"), QGuiApplication::primaryScreen(), services());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return fakes.streams.size() > opened; }));
        fakes.streams.last()->push(QStringLiteral("Hello"));
        fakes.streams.last()->finish();
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            const TranslationResultView* card = panel->translationResultView(TranslationProviderKind::openai);
            // The end must be through as well, or the card could still change while the paste is
            // being checked.
            return card && card->shownText() == "Hello" && !card->isEnding();
        }));
        return panel.data();
    };
    // Each row opens one view and tells when it shows its text. The rows run in order and share
    // the fakes, so a row that sets an error leaves it for the next.
    const struct {
        const char* name;
        std::function<PanelTextView*()> open;
        // What the view shows once it is ready.
        std::function<bool(const PanelTextView*)> ready;
    } views[] = {
        { "the recognised text while recognising",
            [&] {
                OCRTranslatePanelServices live = services();
                // Holds the recognition open for as long as the row needs it, so the waiting text
                // stays on show.
                live.recognize = [](const QImage&, const CancellationToken& token) -> OCRResult {
                    std::promise<void> cancelled;
                    // Cancelling fulfils the promise, which wakes the wait below. Without it the
                    // recognition would never return, even after its panel was closed.
                    CancellationHandlerScope wake(token, [&cancelled] { cancelled.set_value(); });
                    cancelled.get_future().wait();
                    // Ends as a cancelled recognition does, with an error and not with an empty
                    // result.
                    throw CancellationError();
                };
                return recognitionPanel(live);
            },
            [](const PanelTextView* view) { return view->toPlainText() == Localizer::string("ocrRecognizing"); } },
        { "the recognised text showing a failure",
            [&] {
                fakes.recognitionError = std::make_exception_ptr(OCRProviderError::timeout());
                return recognitionPanel(services());
            },
            [](const PanelTextView* view) {
                return view->toPlainText() == OCRProviderError::timeout().errorDescription();
            } },
        { "the recognised text when there is none",
            [&] {
                // The error of the row before is still set and would hide the empty result.
                fakes.recognitionError = nullptr;
                fakes.result = OCRResult(QString(), {}, OCRProviderKind::apple);
                return recognitionPanel(services());
            },
            [](const PanelTextView* view) { return view->toPlainText() == Localizer::string("ocrNoText"); } },
        { "a translation card",
            [&] { return translationPanel()->translationResultView(TranslationProviderKind::openai)->textView(); },
            [](const PanelTextView* view) { return view->toPlainText() == "Hello"; } },
        { "the source text",
            [&] {
                // The source view is found by its text; the card beside it shows "Hello", so the
                // two cannot be mixed up.
                for (PanelTextView* view : translationPanel()->findChildren<PanelTextView*>()) {
                    if (view->toPlainText() == "bonjour") {
                        return view;
                    }
                }
                // The cast gives both returns of the lambda the same type, which its deduced
                // return type needs. A null pointer then fails the check in the loop.
                return static_cast<PanelTextView*>(nullptr);
            },
            [](const PanelTextView* view) { return view->toPlainText() == "bonjour"; } },
    };
    for (const auto& row : views) {
        // Adds the row's name to any failure reported below.
        SCOPED_TRACE(row.name);
        // None of the views shows this word, so a paste that went through would change the text.
        // It is set for each row, as the clipboard belongs to the whole desktop.
        QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));
        PanelTextView* view = row.open();
        ASSERT_TRUE(view);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return row.ready(view); }, 20000));
        ASSERT_TRUE(view->isReadOnly());
        QWindow* window = view->window()->windowHandle();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return window->isExposed(); }, 20000));
        const QString before = view->toPlainText();
        // The click gives the view the keyboard, as a user would; the keys below go to whatever
        // has the focus.
        ASSERT_NO_FATAL_FAILURE(clickInto(view));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return view->hasFocus(); }, 20000));
        // Select-all after the paste: once it shows, the paste was handled.
        xdotool({ "key", "ctrl+v", "ctrl+a" });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return allSelected(view); }, 20000));
        EXPECT_EQ(view->toPlainText().toStdString(), before.toStdString());
        // The keys must not have written to the clipboard either.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("PASTED"));
    }
}

TEST_F(PanelDesktopTest, EscapeClosesThePanel)
{
    QPointer<OCRTranslatePanel> panel = openRecognition();
    // The key goes to the window that has the keyboard, so sending it earlier could miss the
    // panel.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QGuiApplication::focusWindow() == panel->windowHandle(); }));
    xdotool({ "key", "Escape" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return OCRTranslatePanel::current() == nullptr; }));
    // By now the panel may be deleted already or only hidden, with its deletion still to come;
    // both count as closed.
    EXPECT_TRUE(!panel || !panel->isVisible());
}

TEST_F(PanelDesktopTest, AClickInAnotherProgramClosesAnUnpinnedPanelOnly)
{
    const QPoint elsewhere = otherClientWindowCentre();
    QPointer<OCRTranslatePanel> panel = openRecognition();
    // Pinned before the first click elsewhere, which would otherwise close it.
    panel->pinTapped();
    clickAt(elsewhere);
    // The press has been seen once the pointer's own monitor saw it.
    std::vector<int> presses;
    auto watch = monitor->addMonitor([&](const GlobalInputMonitor::Event& event) {
        if (event.kind == GlobalInputMonitor::Event::Kind::buttonDown) {
            // Other kinds of event are left out, since moving the pointer there comes before the
            // press.
            presses.push_back(event.button);
        }
    });
    clickAt(elsewhere);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !presses.empty(); }));
    // Lets anything that the press has queued run, so a panel about to close would be gone before
    // the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(OCRTranslatePanel::current(), panel.data());
    EXPECT_TRUE(panel->isVisible());

    // The second tap takes the pin off again, and the same click now closes the panel. This also
    // shows that the click does reach it, so the check above was not passed by accident.
    panel->pinTapped();
    clickAt(elsewhere);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return OCRTranslatePanel::current() == nullptr; }));
}

TEST_F(PanelDesktopTest, AClickInTheLanguagePopoverKeepsThePanel)
{
    fakes.kinds = { TranslationProviderKind::openai };
    QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentTextTranslation(
        QStringLiteral("bonjour"), QGuiApplication::primaryScreen(), services());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isOCRReady() && panel->isVisible(); }));
    panel->languageTapped();
    QWidget* popover = panel->languagePopover();
    ASSERT_TRUE(popover);
    // The popover is a window of its own, and a click sent before it is exposed could land on what
    // lies beneath.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return popover->windowHandle() && popover->windowHandle()->isExposed(); }));
    // The popover's margin, beside the rows.
    clickAt(popover->mapToGlobal(QPoint(3, 3)));
    std::vector<int> presses;
    auto watch = monitor->addMonitor([&](const GlobalInputMonitor::Event&) { presses.push_back(1); });
    clickAt(popover->mapToGlobal(QPoint(4, 4)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !presses.empty(); }));
    QCoreApplication::processEvents();
    // A press inside the popover counts as one inside the panel, although it falls in another
    // window.
    EXPECT_EQ(OCRTranslatePanel::current(), panel.data());
}

TEST_F(PanelDesktopTest, ChoosingCopyInTheTextAreasContextMenuCopiesAndKeepsThePanel)
{
    QPointer<OCRTranslatePanel> panel = openRecognition();
    PanelTextView* text = panel->ocrTextView();
    ASSERT_TRUE(text);
    text->selectAll();
    // A different text to begin with, so that "Hello" on the clipboard can come from the menu
    // alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const QPoint inText = text->viewport()->mapToGlobal(text->viewport()->rect().center());
    // Button 3 is the right one, which opens the context menu.
    xdotool({ "mousemove", QString::number(inText.x()), QString::number(inText.y()), "click", "3" });
    QMenu* menu = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The menu is known before it is on screen, so its window has to be exposed before it can
        // be clicked.
        return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
    }));
    QAction* copy = nullptr;
    for (QAction* action : menu->actions()) {
        // The label may carry an ampersand for its shortcut letter and more text behind the word,
        // so the first is removed and the start alone is compared.
        if (action->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Copy"))) {
            copy = action;
        }
    }
    ASSERT_TRUE(copy && copy->isEnabled());
    // The geometry of an entry is given in the menu's own coordinates and has to be mapped to the
    // screen.
    clickAt(menu->mapToGlobal(menu->actionGeometry(copy).center()));
    ASSERT_TRUE(TestSupport::waitUntil([] { return QGuiApplication::clipboard()->text() == QLatin1String("Hello"); }));
    // The press in the menu came before the copy; a close it asked for has run by now.
    QCoreApplication::processEvents();
    EXPECT_EQ(OCRTranslatePanel::current(), panel.data());
    // The panel must still be visible too, not merely registered as the current one.
    EXPECT_TRUE(panel && panel->isVisible());
}

// Uses real streams to a local server in place of the faked ones, because the closing of their
// connections is what counts here.
TEST_F(PanelDesktopTest, ClosingEndsEveryStream)
{
    LocalHttpServer http([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Reply { 200, { { "Content-Type", "text/event-stream" } }, { delta("Bonjour") }, true };
    });
    OCRTranslatePanelServices live = services();
    live.usableKinds = [] {
        return QList<TranslationProviderKind> { TranslationProviderKind::openai, TranslationProviderKind::custom };
    };
    const QString endpoint = http.url(QStringLiteral("/v1/chat")).toString();
    // The endpoint is captured by value, so the function does not depend on this test's local
    // variable. The request itself is made by the real service.
    live.streamTranslation = [endpoint](const QString& text, TranslationLanguage target, TranslationProviderKind kind,
                                 AppleTranslationSessionProviding* apple) {
        const TranslationConfig config { QStringLiteral("sk-test"), QStringLiteral("model"), endpoint };
        return TranslationService::streamTranslation(text, target, kind, config, apple);
    };
    QPointer<OCRTranslatePanel> panel
        = OCRTranslatePanel::presentTextTranslation(QStringLiteral("hello"), QGuiApplication::primaryScreen(), live);
    // Both requests have to be at the server first, or closing the panel would have fewer than two
    // connections to end.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return http.requests().size() >= 2; }));
    // Text has come through on a card, so the panel is closed in the middle of a running answer.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return panel->translationResultViews().size() == 2
            && panel->translationResultView(TranslationProviderKind::custom)->shownText() == "Bonjour";
    }));
    clickAt(otherClientWindowCentre());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return OCRTranslatePanel::current() == nullptr; }));
    // The panel going away is not enough: both connections must be seen to close at the server's
    // end.
    EXPECT_TRUE(http.waitForClosedConnections(2));
}

// The same on a desktop with a window manager, which gives the keyboard only
// to windows it manages.
class PanelUnderWindowManagerTest : public PanelDesktopTest {
protected:
    void SetUp() override
    {
        PanelDesktopTest::SetUp();
        // No manager is started for a test that was skipped or has already failed.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Made before the manager starts, which takes it over where it is.
        elsewhere = otherClientWindowCentre();
        ASSERT_TRUE(startWindowManager());
    }
    void TearDown() override
    {
        // The panel is dismissed and deleted before the desktop class does its own clearing up.
        PanelDesktopTest::TearDown();
        X11DesktopTest::TearDown();
    }

    // The centre of the other program's window, made once in SetUp for the test to click.
    QPoint elsewhere;
};

TEST_F(PanelUnderWindowManagerTest, AClickIntoThePanelTakesTheKeyboardBackFromAnotherProgram)
{
    QPointer<OCRTranslatePanel> panel = openRecognition();
    // Without the pin, the click elsewhere would close the panel and leave nothing to click back
    // into.
    panel->pinTapped();
    // The panel must have the keyboard first, so that the empty focus below really means it was
    // taken away.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QGuiApplication::focusWindow() == panel->windowHandle(); }, 20000));

    // Another program takes the keyboard; the pinned panel stays.
    clickAt(elsewhere);
    // Qt knows the windows of its own program alone, so with the focus in another program it
    // reports none.
    ASSERT_TRUE(TestSupport::waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }, 20000));
    ASSERT_EQ(OCRTranslatePanel::current(), panel.data());

    ASSERT_NO_FATAL_FAILURE(clickInto(panel->ocrTextView()));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            // Asks the X server as well as Qt: the two can differ for a moment, and keys go where
            // the server says.
            return X11WindowHints::inputFocusWindow() == quint32(panel->winId())
                && QGuiApplication::focusWindow() == panel->windowHandle();
        },
        20000))
        << "the keyboard stayed with the other program";
    // Typing shows that the keyboard really arrives. Recognised text can be edited, unlike the
    // views in the paste test.
    xdotool({ "type", "xyz" });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return panel->ocrTextView()->toPlainText().contains("xyz"); }, 20000))
        << panel->ocrTextView()->toPlainText().toStdString();
    // The edit reaches the text that the panel hands out, not just the view.
    EXPECT_TRUE(panel->recognizedText().contains("xyz"));
    // The panel is still pinned: a pin holds it against clicks elsewhere but not against Escape.
    xdotool({ "key", "Escape" });
    EXPECT_TRUE(TestSupport::waitUntil([] { return OCRTranslatePanel::current() == nullptr; }, 20000));
}

// While the first chunk of a translation is awaited, the panel is as tall as
// its content with the waiting card: the card's header and its "Translating…"
// line are in sight, with no scroller, from the moment the card is added.
TEST_F(PanelUnderWindowManagerTest, ThePanelMakesRoomForTheWaitingTranslationCard)
{
    // The recognised text is what the panel goes on to translate, so it must not be empty for a
    // stream to be asked for.
    fakes.result = OCRResult(QStringLiteral("Bonjour tout le monde"), {}, OCRProviderKind::apple);
    fakes.kinds = { TranslationProviderKind::openai };
    QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentScreenshotTranslation(
        whiteImage(), QRectF(0, 0, 500, 200), QGuiApplication::primaryScreen(), services());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));
    // The provider is asked and stays silent.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !fakes.streams.isEmpty(); }, 20000));
    TranslationResultView* card = panel->translationResultView(TranslationProviderKind::openai);
    ASSERT_TRUE(card);

    // Moves the widget's rectangle into the coordinates of the scrolled viewport and asks whether
    // it fits inside. A widget cut off by a single row of pixels does not count as in sight.
    const auto whollyInSight = [&](const QWidget* widget) {
        const QRect inViewport(widget->mapTo(panel->scrollArea()->viewport(), QPoint(0, 0)), widget->size());
        return widget->isVisible() && panel->scrollArea()->viewport()->rect().contains(inViewport);
    };
    // Called where a check fails, so the message gives the sizes of that moment and not those at
    // the start.
    const auto describe = [&] {
        return "panel " + std::to_string(panel->height()) + " high, viewport "
            + std::to_string(panel->scrollArea()->viewport()->height()) + ", card bottom "
            + std::to_string(card->mapTo(panel->scrollArea()->viewport(), QPoint(0, card->height())).y())
            + (panel->scrollArea()->verticalScrollBar()->isVisible() ? ", with a scroller" : "");
    };
    // Through every pass of the event loop while the answer is awaited.
    for (int pass = 0; pass < 10; ++pass) {
        // The condition never holds, so this just runs the event loop for 50 ms. Ten passes watch
        // the layout for about half a second, which also catches a panel that shrinks again later.
        TestSupport::waitUntil([] { return false; }, 50);
        ASSERT_TRUE(whollyInSight(card)) << "pass " << pass << ": " << describe();
        EXPECT_TRUE(whollyInSight(card->loadingStatusLabel())) << describe();
        EXPECT_FALSE(panel->scrollArea()->verticalScrollBar()->isVisible()) << describe();
    }
    // Confirms that no chunk came in meanwhile, so the passes above really saw the card waiting.
    EXPECT_TRUE(fakes.streams.first()->chunks.isEmpty());
    TestSupport::keepRootScreenshot(QStringLiteral("panel-waiting-card"), panel->geometry());
}

} // namespace
