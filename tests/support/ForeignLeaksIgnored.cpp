#include "support/ForeignLeaksIgnored.h"

// The sanitizer runtime defines these; elsewhere they stay null.
extern "C" {
__attribute__((weak)) void __lsan_disable();
__attribute__((weak)) void __lsan_enable();
}

namespace TestSupport {

ForeignLeaksIgnored::ForeignLeaksIgnored()
{
    if (__lsan_disable) {
        __lsan_disable();
    }
}

ForeignLeaksIgnored::~ForeignLeaksIgnored()
{
    if (__lsan_enable) {
        __lsan_enable();
    }
}

} // namespace TestSupport
