#pragma once

#include "Platform/ClipboardTextReader.h"
#include "Platform/Pasteboard.h"

#include <QObject>

#include <memory>

class QClipboard;

// The system clipboard through QClipboard (its Clipboard mode, not the X11
// primary selection). Main thread only. With a text reader, the start of
// another program's text is read without fetching the whole of it.
class QtPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(std::unique_ptr<ClipboardTextReader> textReader = nullptr, QObject* parent = nullptr);

    qint64 changeCount() const override { return changeCount_; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    std::optional<QString> string() const override;
    std::optional<TextPrefix> stringPrefix(qsizetype maxCharacters) const override;
    bool write(const PasteboardContent& content) override;
    void clearContents() override;

private:
    QClipboard* clipboard_;
    std::unique_ptr<ClipboardTextReader> textReader_;
    qint64 changeCount_ = 0;
};
