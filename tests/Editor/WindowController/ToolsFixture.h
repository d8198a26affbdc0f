#pragma once

#include "Editor/Window/ImageUploading.h"
#include "EditorFixture.h"
#include "Handoffs/OCRTranslatePanelPresenting.h"
#include "Handoffs/PinLaunching.h"
#include "Platform/BarcodeDetector.h"

#include <QGuiApplication>

#include <memory>
#include <vector>

// The editor's hand-off receivers, recording what they were given.
struct FakeRecognitionPanel final : OCRTranslatePanelPresenting {
    // Both entry points append to one list, so the order between recognition and translation calls
    // is kept and the flag tells them apart.
    struct Call {
        bool translate;
        PointImage image;
        QRectF anchor;
        QScreen* screen;
    };
    std::vector<Call> calls;
    void presentTextRecognition(const PointImage& image, const QRectF& anchor, QScreen* screen) override
    {
        calls.push_back({ false, image, anchor, screen });
    }
    void presentScreenshotTranslation(const PointImage& image, const QRectF& anchor, QScreen* screen) override
    {
        calls.push_back({ true, image, anchor, screen });
    }
};

struct FakeUploader final : ImageUploading {
    bool provider = true;
    std::vector<std::pair<PointImage, QScreen*>> uploads;
    // How many editor completions had happened when each upload started.
    std::vector<std::size_t> completionsAtUpload;
    // Borrowed from the fixture; while it is null, uploads are recorded with a count of 0.
    const std::vector<std::optional<PointImage>>* completions = nullptr;
    bool hasDefaultProvider() const override { return provider; }
    void upload(const PointImage& image, QScreen* screen) override
    {
        uploads.emplace_back(image, screen);
        // An upload started before the editor completes records 0, and one started after the first
        // completion records 1, which lets a test check the order of the two.
        completionsAtUpload.push_back(completions != nullptr ? completions->size() : 0);
    }
};

struct FakePins final : PinLaunching {
    struct Pin {
        PointImage image;
        QSizeF size;
        QPointF origin;
        bool saveToHistory;
    };
    std::vector<Pin> pins;
    QScreen* activeScreen() const override { return QGuiApplication::primaryScreen(); }
    // Returning the size unchanged means no screen limit alters the sizes a test expects.
    QSizeF fittedSize(QSizeF imageSize, QScreen*) const override { return imageSize; }
    void makeWindow(const PointImage& image, QSizeF size, QPointF origin, bool saveToHistory) override
    {
        pins.push_back({ image, size, origin, saveToHistory });
    }
};

// Finds the codes it is told to, in the order given.
struct FakeBarcodeDetector final : BarcodeDetector {
    std::vector<Code> codes;
    // Mutable because detectQRCodes is const and still has to count.
    mutable int calls = 0;
    std::vector<Code> detectQRCodes(const QImage&) const override
    {
        ++calls;
        return codes;
    }
};

struct ToolsFixture : EditorFixture {
    FakeRecognitionPanel panel;
    FakeUploader uploader;
    FakePins pins;
    // Shared with the services, so a test can change the codes after the editor has been created.
    std::shared_ptr<FakeBarcodeDetector> detector = std::make_shared<FakeBarcodeDetector>();

    // The base fixture is constructed first, so its completions list already exists when its
    // address is taken.
    ToolsFixture() { uploader.completions = &completions; }

    EditorServices services()
    {
        EditorServices s;
        s.hotkeys = &hotkeys;
        s.workspace = &workspace;
        // Every screen reports display 1, which keeps the result independent of the machine's real
        // screens.
        s.displayID = [](const QScreen*) { return std::optional<quint32>(1); };
        s.pins = &pins;
        s.recognitionPanel = &panel;
        s.uploader = &uploader;
        s.barcodeDetector = detector;
        return s;
    }

    std::unique_ptr<EditWindowController> showTools(EditWindowControllerSetup s)
    {
        auto editor = std::make_unique<EditWindowController>(std::move(s), services());
        editor->show();
        return editor;
    }
};
