// The libFuzzer entry of one target; VISTEL_FUZZ_TARGET names its function.
#include "Fuzz/FuzzTargets.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Image plugins and fonts need an application object; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzTargets::VISTEL_FUZZ_TARGET(data, size);
}
