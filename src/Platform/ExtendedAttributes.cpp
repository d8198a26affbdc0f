#include "Platform/ExtendedAttributes.h"

#include "Platform/UsageChecks.h"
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

// Set once standard() has handed the implementation out: from then on it is never swapped.
bool& standardHandedOut()
{
    static bool handedOut = false;
    return handedOut;
}

} // namespace

ExtendedAttributes& ExtendedAttributes::standard()
{
    std::lock_guard lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot) {
        slot = std::make_unique<XattrExtendedAttributes>();
    }
    standardHandedOut() = true;
    return *slot;
}

void ExtendedAttributes::setStandard(std::unique_ptr<ExtendedAttributes> attributes)
{
    std::lock_guard lock(standardMutex());
    // A reference handed out earlier would dangle: the first implementation stays.
    if (standardHandedOut()) {
        if (UsageChecks::enabled()) {
            UsageChecks::fail("ExtendedAttributes::setStandard after the standard implementation was handed out");
        }
        return;
    }
    standardSlot() = std::move(attributes);
}
