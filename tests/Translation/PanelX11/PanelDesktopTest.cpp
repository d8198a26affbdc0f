#include "Platform/GlobalInputMonitor.h"
#include "support/panel/FakePanelServices.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "support/panel/PanelTestSupport.h"
#include "Translation/Panel/PanelTextView.h"
#include "Translation/Panel/TranslationResultView.h"
#include "Translation/TranslationService.h"
#include "support/TestSupport.h"
#include "support/http/LocalHttpServer.h"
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
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace PanelTestSupport;

namespace {

// Input through XTest, as a user at the desktop would send it.
void clickAt(QPoint global)
{
    xdotool({ "mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1" });
}

PointImage whiteImage()
{
    QImage pixels(600, 200, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    return PointImage::fromPixels(pixels);
}

QByteArray delta(const QString& text)
{
    return "data: {\"choices\":[{\"delta\":{\"content\":"
        + QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact).mid(1).chopped(1) + "}}]}\n\n";
}

class PanelDesktopTest : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    OCRTranslatePanelServices services()
    {
        OCRTranslatePanelServices live = fakes.services();
        live.watchButtonPresses = OCRTranslatePanelServices::live(monitor.get()).watchButtonPresses;
        return live;
    }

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
        const QRect rect(1500, 500, 200, 150);
        server->createWindow(rect, 0x3366aa);
        server->sync();
        return rect.center();
    }

    TestSupport::ScopedDefaults defaults;
    std::unique_ptr<GlobalInputMonitor> monitor;
    FakePanelServices fakes;
};

TEST_F(PanelDesktopTest, EscapeClosesThePanel)
{
    QPointer<OCRTranslatePanel> panel = openRecognition();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QGuiApplication::focusWindow() == panel->windowHandle(); }));
    xdotool({ "key", "Escape" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return OCRTranslatePanel::current() == nullptr; }));
    EXPECT_TRUE(!panel || !panel->isVisible());
}

TEST_F(PanelDesktopTest, AClickInAnotherProgramClosesAnUnpinnedPanelOnly)
{
    const QPoint elsewhere = otherClientWindowCentre();
    QPointer<OCRTranslatePanel> panel = openRecognition();
    panel->pinTapped();
    clickAt(elsewhere);
    // The press has been seen once the pointer's own monitor saw it.
    std::vector<int> presses;
    auto watch = monitor->addMonitor([&](const GlobalInputMonitor::Event& event) {
        if (event.kind == GlobalInputMonitor::Event::Kind::buttonDown) {
            presses.push_back(event.button);
        }
    });
    clickAt(elsewhere);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !presses.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(OCRTranslatePanel::current(), panel.data());
    EXPECT_TRUE(panel->isVisible());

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
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return popover->windowHandle() && popover->windowHandle()->isExposed(); }));
    // The popover's margin, beside the rows.
    clickAt(popover->mapToGlobal(QPoint(3, 3)));
    std::vector<int> presses;
    auto watch = monitor->addMonitor([&](const GlobalInputMonitor::Event&) { presses.push_back(1); });
    clickAt(popover->mapToGlobal(QPoint(4, 4)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !presses.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(OCRTranslatePanel::current(), panel.data());
}

TEST_F(PanelDesktopTest, ChoosingCopyInTheTextAreasContextMenuCopiesAndKeepsThePanel)
{
    QPointer<OCRTranslatePanel> panel = openRecognition();
    PanelTextView* text = panel->ocrTextView();
    ASSERT_TRUE(text);
    text->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const QPoint inText = text->viewport()->mapToGlobal(text->viewport()->rect().center());
    xdotool({ "mousemove", QString::number(inText.x()), QString::number(inText.y()), "click", "3" });
    QMenu* menu = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
    }));
    QAction* copy = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Copy"))) {
            copy = action;
        }
    }
    ASSERT_TRUE(copy && copy->isEnabled());
    clickAt(menu->mapToGlobal(menu->actionGeometry(copy).center()));
    ASSERT_TRUE(TestSupport::waitUntil([] { return QGuiApplication::clipboard()->text() == QLatin1String("Hello"); }));
    // The press in the menu came before the copy; a close it asked for has run by now.
    QCoreApplication::processEvents();
    EXPECT_EQ(OCRTranslatePanel::current(), panel.data());
    EXPECT_TRUE(panel && panel->isVisible());
}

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
    live.streamTranslation = [endpoint](const QString& text, TranslationLanguage target, TranslationProviderKind kind,
                                 AppleTranslationSessionProviding* apple) {
        const TranslationConfig config { QStringLiteral("sk-test"), QStringLiteral("model"), endpoint };
        return TranslationService::streamTranslation(text, target, kind, config, apple);
    };
    QPointer<OCRTranslatePanel> panel
        = OCRTranslatePanel::presentTextTranslation(QStringLiteral("hello"), QGuiApplication::primaryScreen(), live);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return http.requests().size() >= 2; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return panel->translationResultViews().size() == 2
            && panel->translationResultView(TranslationProviderKind::custom)->shownText() == "Bonjour";
    }));
    clickAt(otherClientWindowCentre());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return OCRTranslatePanel::current() == nullptr; }));
    EXPECT_TRUE(http.waitForClosedConnections(2));
}

} // namespace
