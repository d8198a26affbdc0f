#pragma once

#include "History/Panel/HistoryPanelServices.h"
#include "History/Store/HistoryImagePreviewLoader.h"
#include "History/Store/HistoryManager.h"
#include "Platform/Fakes/FakeExtendedAttributes.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/FreedesktopTrash.h"
#include "Platform/NotificationCenter.h"
#include "support/history/FakeHistorySettings.h"
#include "support/historypanel/FakeHistoryPanelClock.h"
#include "support/historypanel/FakeHistoryPanelPointer.h"
#include "support/historypanel/FakeHistoryPreviewHotkey.h"

#include <QSize>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

// A history store over a scratch folder with in-memory favourites, a preview
// loader whose decodes are counted, and the panel's fakes, bundled as the
// services a panel is built with.
class HistoryPanelTestStore {
public:
    HistoryPanelTestStore();
    ~HistoryPanelTestStore();

    // Entry files, newest first by the given age in seconds (larger is older).
    QString addImage(const QString& name, QSize size, int ageS, QColor color = QColor(60, 120, 200));
    QString addColor(const QString& hex, int ageS);
    QString addText(const QString& text, int ageS);
    QString addFile(const QString& name, const QByteArray& bytes, int ageS);
    // A file of the recording folder, which the history lists beside its own.
    QString addRecording(const QString& name, int ageS);
    void markFavorite(const QString& path);

    // The store, created on first use (after the files were written).
    HistoryManager& store();
    void settle();

    HistoryPanelServices services();

    std::shared_ptr<FakeHistorySettings> settings = std::make_shared<FakeHistorySettings>();
    FakeExtendedAttributes attributes;
    NotificationCenter center;
    FakePasteboard pasteboard;
    FakeHistoryPanelClock clock;
    FakeHistoryPanelPointer pointer;
    FakeHistoryPreviewHotkey hotkey;
    std::atomic<int> imageDecodes { 0 };
    std::unique_ptr<HistoryImagePreviewLoader> previews;
    QString historyDir;
    // Where deleted recordings go.
    std::unique_ptr<FreedesktopTrash> trash;

private:
    QTemporaryDir root_;
    std::unique_ptr<HistoryManager> store_;
};
