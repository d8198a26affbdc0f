#pragma once

#include "Platform/ClipboardReader.h"
#include "Platform/Pasteboard.h"

#include <QObject>

#include <memory>

class QClipboard;

// The system clipboard through QClipboard (its Clipboard mode, not the X11
// primary selection). Main thread only. With a reader, reads of another
// program's content go through it and never wait for that program.
class QtPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(std::unique_ptr<ClipboardReader> reader = nullptr, QObject* parent = nullptr);

    qint64 changeCount() const override { return changeCount_; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    std::optional<QString> string() const override;
    void read(const PasteboardRequest& request, QObject* context, ReadHandler handler) const override;
    bool write(const PasteboardContent& content) override;
    void clearContents() override;

private:
    QClipboard* clipboard_;
    std::unique_ptr<ClipboardReader> reader_;
    qint64 changeCount_ = 0;
};
