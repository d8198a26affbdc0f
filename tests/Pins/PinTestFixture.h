/*
 * Puts the process-wide pin state under test control: setup installs a fake pasteboard and
 * recording hand-offs, teardown closes the open pins and puts the saved hand-offs back. A derived
 * fixture that overrides SetUp must call this one before it opens a pin.
 */
#pragma once

#include "Pins/PinWindow.h"
#include "Pins/PinWindowManager.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "UI/ToastWindow.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A fake clipboard, recorded hand-offs and no pin left behind.
class PinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<FakePasteboard>();
        // Borrowed: setGeneral takes ownership below, so this pointer is good only until the
        // pasteboard is replaced in TearDown.
        pasteboard = fake.get();
        Pasteboard::setGeneral(std::move(fake));
        PinHandOffs& handOffs = PinWindowManager::shared().handOffs();
        savedHandOffs = handOffs;
        // Both closures capture this fixture, so TearDown must swap them out before it dies.
        handOffs.addToHistory = [this](const PointImage& image) { historyAdds.push_back(image); };
        handOffs.editPinnedImage = [this](const PointImage& image, std::function<void()> beforePresent) {
            editRequests.push_back(image);
            if (editorAccepts) {
                beforePresent();
            }
            return editorAccepts;
        };
    }

    void TearDown() override
    {
        for (PinWindow* window : PinWindowManager::shared().windows()) {
            window->closePin();
        }
        // No event loop runs between tests, so deferred deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ToastWindow::dismissForCaptureIfNeeded();
        PinWindowManager::shared().handOffs() = savedHandOffs;
        Pasteboard::setGeneral(std::make_unique<FakePasteboard>());
    }

    static QString toastMessage() { return ToastWindow::current() ? ToastWindow::current()->message() : QString(); }

    TestSupport::ScopedDefaults defaults;
    FakePasteboard* pasteboard = nullptr;
    PinHandOffs savedHandOffs;
    std::vector<PointImage> historyAdds;
    std::vector<PointImage> editRequests;
    bool editorAccepts = true;
};
