/*
 * Lists the inputs with one blocking query, over a connection that lives just for the call. The
 * event thread fills the caller's Listing through addSource while inputDevices sleeps in waitFor;
 * without a server the list is empty.
 */
#include "Platform/PulseAudio/PulseAudioDevices.h"

#include "Platform/MediaError.h"
#include "Platform/PulseAudio/PulseAudioConnection.h"

namespace {

struct Listing {
    const PulseAudioConnection* connection = nullptr;
    std::vector<AudioInputDevice> devices;
};

void addSource(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    auto* listing = static_cast<Listing*>(userdata);
    // Positive after the last source, negative on failure; either way there is no source to read.
    if (eol) {
        listing->connection->signal();
        return;
    }
    if (!info || info->monitor_of_sink != PA_INVALID_INDEX || info->sample_spec.channels < 1 || !info->name) {
        return;
    }
    listing->devices.push_back({ info->index, QString::fromUtf8(info->name),
        QString::fromUtf8(info->description ? info->description : info->name) });
}

} // namespace

std::vector<AudioInputDevice> PulseAudioDevices::inputDevices()
{
    try {
        PulseAudioConnection connection("vistel");
        Listing listing;
        listing.connection = &connection;
        // Declared last so that it unlocks before the connection's destructor, which takes the
        // lock itself and joins the thread.
        PulseAudioConnection::Lock lock(connection);
        if (!connection.waitFor(pa_context_get_source_info_list(connection.context(), addSource, &listing))) {
            return {};
        }
        return listing.devices;
    } catch (const MediaError&) {
        return {};
    }
}
