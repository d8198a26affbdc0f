#pragma once

#include "Platform/Pasteboard.h"

#include <functional>

// An in-memory clipboard for tests. Writes can be made to fail, and another
// application's copy is simulated with replaceContent().
class FakePasteboard final : public Pasteboard {
public:
    qint64 changeCount() const override { return changeCount_; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    std::optional<QString> string() const override;
    void read(const PasteboardRequest& request, QObject* context, ReadHandler handler) const override;
    bool write(const PasteboardContent& content) override;
    void clearContents() override { replaceContent({}); }

    // What another application copying would do: new content, count advanced.
    void replaceContent(const PasteboardContent& content);
    const PasteboardContent& content() const { return content_; }

    // While set, every write is refused (as when another client keeps the selection).
    void setRefusesWrites(bool refuses) { refusesWrites_ = refuses; }
    int writeCount() const { return writeCount_; }
    // Counts every types/data/string query.
    int readCount() const { return readCount_; }

    // While set, reads answer with this, on a later pass of the main loop, as
    // they do for another program's content (what came of it in time).
    void setForeignSnapshot(std::optional<PasteboardSnapshot> snapshot) { foreign_ = std::move(snapshot); }

    // Runs once, during the next read of the data under `type`: lets a test
    // change the clipboard while its content is being read.
    void setOnNextDataRead(const QString& type, std::function<void()> action);

private:
    PasteboardContent content_;
    qint64 changeCount_ = 0;
    bool refusesWrites_ = false;
    int writeCount_ = 0;
    mutable int readCount_ = 0;
    std::optional<PasteboardSnapshot> foreign_;
    QString hookType_;
    mutable std::function<void()> hook_;
};
