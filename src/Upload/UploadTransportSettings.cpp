/*
 * Keeps the single set of transport settings of the process, built with the defaults on first use
 * and replaced whole by setShared.
 */
#include "Upload/UploadTransportSettings.h"

namespace {

UploadTransportSettings& instance()
{
    static UploadTransportSettings settings;
    return settings;
}

} // namespace

const UploadTransportSettings& UploadTransportSettings::shared()
{
    return instance();
}

void UploadTransportSettings::setShared(UploadTransportSettings settings)
{
    instance() = std::move(settings);
}
