/*
 * Holds clipboard content as type and bytes pairs, searched in order. Each replacement, by write()
 * or from outside, advances the change count, while a refused write only adds to the write count.
 */
#include "Platform/Fakes/FakePasteboard.h"

#include "Platform/MainThread.h"

QStringList FakePasteboard::types() const
{
    ++readCount_;
    QStringList result;
    for (const auto& entry : content_) {
        result << entry.first;
    }
    return result;
}

std::optional<QByteArray> FakePasteboard::data(const QString& type) const
{
    ++readCount_;
    if (hook_ && type == hookType_) {
        // Taken out before it runs, so a read inside the action cannot start it again. The search
        // comes after, and so sees content the action has changed.
        auto action = std::move(hook_);
        hook_ = nullptr;
        action();
    }
    for (const auto& entry : content_) {
        if (entry.first == type) {
            return entry.second;
        }
    }
    return std::nullopt;
}

std::optional<QString> FakePasteboard::string() const
{
    // Goes through data(), so it counts as one read and can set off the hook.
    const auto bytes = data(PasteboardType::plainText);
    if (!bytes) {
        return std::nullopt;
    }
    return QString::fromUtf8(*bytes);
}

void FakePasteboard::read(const PasteboardRequest& request, QObject* context, ReadHandler handler) const
{
    if (!foreign_) {
        Pasteboard::read(request, context, std::move(handler));
        return;
    }
    MainThread::post(context, [handler = std::move(handler), snapshot = *foreign_] { handler(snapshot); });
}

bool FakePasteboard::write(const PasteboardContent& content)
{
    ++writeCount_;
    if (content.empty() || refusesWrites_) {
        return false;
    }
    replaceContent(content);
    return true;
}

void FakePasteboard::replaceContent(const PasteboardContent& content)
{
    content_ = content;
    ++changeCount_;
}

void FakePasteboard::setOnNextDataRead(const QString& type, std::function<void()> action)
{
    hookType_ = type;
    hook_ = std::move(action);
}
