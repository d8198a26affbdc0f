#pragma once

#include "Platform/Pasteboard.h"

#include <QObject>

class QClipboard;

// The system clipboard through QClipboard (its Clipboard mode, not the X11
// primary selection). Main thread only.
class QtPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QObject* parent = nullptr);

    qint64 changeCount() const override { return changeCount_; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    std::optional<QString> string() const override;
    bool write(const PasteboardContent& content) override;
    void clearContents() override;

private:
    QClipboard* clipboard_;
    qint64 changeCount_ = 0;
};
