/*
 * Keeps one recogniser for the whole process, built on the first shared() call and replaceable
 * through setShared(). A mutex guards the slot, and callers holding a replaced recogniser keep it
 * alive through their own shared_ptr.
 */
#include "Platform/Linux/TesseractTextRecognizer.h"
#include "Platform/TextRecognizer.h"

#include <mutex>

namespace {

std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<TextRecognizer>& sharedInstance()
{
    static std::shared_ptr<TextRecognizer> instance;
    return instance;
}

} // namespace

std::shared_ptr<TextRecognizer> TextRecognizer::shared()
{
    std::lock_guard lock(sharedMutex());
    auto& instance = sharedInstance();
    if (!instance) {
        instance = std::make_shared<TesseractTextRecognizer>();
    }
    return instance;
}

void TextRecognizer::setShared(std::unique_ptr<TextRecognizer> recognizer)
{
    std::lock_guard lock(sharedMutex());
    // A null recogniser empties the slot, so the next shared() builds the default one again.
    sharedInstance() = std::move(recognizer);
}
