/*
 * Opens the settings window on a chosen tab for tests that derive from the fixture, with hot keys
 * taken through a real manager and permissions already granted. The same hot key manager goes to
 * the window through its services and to an observer that registers the screenshot key again after
 * each change notice. A test calls openOn first, since the controller behind window() does not
 * exist before it.
 */
#pragma once

#include "Platform/GlobalHotKeys.h"
#include "Platform/NotificationCenter.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SettingsWindowController.h"
#include "Trigger/HotkeyManager.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"
#include "support/x11/X11TestServer.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The settings window on the private X server with real global hot keys,
// opened on one tab; the screenshot hot key counts its presses.
class SettingsWindowX11Fixture : public ::testing::Test {
protected:
    // The ASSERTs here end only this method, so a caller that must stop on failure has to check
    // for it. The manager is put into the services before the controller is built from them.
    void openOn(SettingsTab tab)
    {
        ASSERT_TRUE(server_.isConnected());
        fakes_.permissions->set({ true, true, {} });
        services_.hotkeys = &hotkeys_;
        controller_ = std::make_unique<SettingsWindowController>(services_);
        // As the program does: hot keys are taken again whenever no
        // recording runs.
        observer_ = NotificationCenter::defaultCenter().addObserver(NotificationNames::hotkeyDidChange, [this] {
            if (!hotkeys_.isRecording()) {
                hotkeys_.registerScreenshot([this](const CaptureTriggerContext&) { ++screenshots_; });
            }
        });
        controller_->showAsSettings(false);
        ASSERT_TRUE(TestSupport::waitUntilShown(window()));
        controller_->settingsView()->selectTab(tab);
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    SettingsWindow& window() { return *controller_->window(); }

    static void focus(QWidget& widget)
    {
        widget.activateWindow();
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            // Asked again on every poll, so one request that had no effect does not decide the
            // result. A timeout records a failure, but the caller goes on.
            widget.activateWindow();
            return QGuiApplication::focusWindow() == widget.windowHandle();
        }));
    }

    TestSupport::ScopedDefaults defaults_;
    TestSupport::X11TestServer server_;
    TestSupport::SettingsTestServices fakes_;
    SettingsServices services_ = fakes_.services();
    // Declared before the controller, so it is destroyed after it; the services handed to the
    // controller hold a plain pointer to it.
    HotkeyManager hotkeys_ { GlobalHotKeysFactory::make() };
    std::unique_ptr<SettingsWindowController> controller_;
    std::unique_ptr<NotificationCenter::ObserverToken> observer_;
    int screenshots_ = 0;
};
