#include "Platform/ExtendedAttributes.h"

#include "Platform/XattrExtendedAttributes.h"

#include <mutex>

namespace {

std::mutex& standardMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<ExtendedAttributes>& standardSlot()
{
    static std::unique_ptr<ExtendedAttributes> slot;
    return slot;
}

} // namespace

ExtendedAttributes& ExtendedAttributes::standard()
{
    std::lock_guard lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot) {
        slot = std::make_unique<XattrExtendedAttributes>();
    }
    return *slot;
}

void ExtendedAttributes::setStandard(std::unique_ptr<ExtendedAttributes> attributes)
{
    std::lock_guard lock(standardMutex());
    standardSlot() = std::move(attributes);
}
