/*
 * Provides the shared base for editor tests: a shown host view, fake services and a ready-made
 * setup for a selection on the primary screen. A test takes a setup, may change it, and passes it
 * to makeEditor or showEditor; the callbacks in the setup then record what the editor reports in
 * the fixture's fields. The editor holds pointers into the fixture, so the fixture must be
 * destroyed after it.
 */
#pragma once

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Toolbar/HotkeyManagerShortcutNames.h"
#include "Editor/Window/EditWindowController.h"
#include "Platform/Fakes/FakeWorkspace.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>
#include <optional>
#include <vector>

// A shown selection view over a frozen 2x snapshot of the primary screen,
// and an editor over a 100 x 50 pt selection of it.
struct EditorFixture {
    static constexpr double scale = 2;

    // Declared first, so it is constructed before the other members and destroyed after them.
    TestSupport::ScopedDefaults defaults;
    HotkeyManagerShortcutNames hotkeys;
    FakeWorkspace workspace;
    SelectionView host;
    std::vector<std::optional<PointImage>> completions;
    int focusReturns = 0;
    std::vector<std::pair<QRectF, QScreen*>> recordings;

    EditorFixture()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        host.setGeometry(screen->geometry());
        host.show();
    }

    QSizeF screenSize() const { return QSizeF(QGuiApplication::primaryScreen()->geometry().size()); }

    // A white snapshot of the whole screen at twice the points.
    PointImage snapshot() const
    {
        // Pixels are points times scale: a 1920 x 1080 screen gives a 3840 x 2160 image whose
        // point size stays 1920 x 1080.
        QImage pixels((screenSize() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        return PointImage(pixels, screenSize());
    }

    // captureRect is global, y down; the view rectangle is the same area y-up.
    EditWindowControllerSetup setup(QRectF captureRect = QRectF(100, 100, 100, 50))
    {
        EditWindowControllerSetup s;
        s.captureRect = captureRect;
        s.screen = QGuiApplication::primaryScreen();
        // Flips y by measuring from the bottom edge: on a screen 1080 high, the default rectangle
        // at y 100 with height 50 gets y 1080 - 100 - 50 = 930.
        s.selectionViewRect = QRectF(captureRect.x(), screenSize().height() - captureRect.y() - captureRect.height(),
            captureRect.width(), captureRect.height());
        s.selectionRect = s.selectionViewRect;
        s.hostSelectionView = &host;
        s.preSnapshot = snapshot();
        s.onComplete = [this](std::optional<PointImage> image) { completions.push_back(std::move(image)); };
        s.onRequestFocusReturn = [this] { ++focusReturns; };
        s.onRecordingSelection = [this](const QRectF& rect, QScreen* screen) { recordings.emplace_back(rect, screen); };
        // Calling setup already moves the selection of the shared host, even if no editor is made
        // from the result.
        host.updateSelectionRect(s.selectionViewRect);
        return s;
    }

    std::unique_ptr<EditWindowController> makeEditor(EditWindowControllerSetup s)
    {
        return std::make_unique<EditWindowController>(std::move(s),
            EditorServices { &hotkeys, &workspace, [](const QScreen*) { return std::optional<quint32>(1); } });
    }

    std::unique_ptr<EditWindowController> showEditor(EditWindowControllerSetup s)
    {
        auto editor = makeEditor(std::move(s));
        editor->show();
        return editor;
    }
};
