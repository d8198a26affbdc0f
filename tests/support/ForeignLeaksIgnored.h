#pragma once

namespace TestSupport {

// While it lives, the leak checker of the sanitizer build does not track what
// this thread allocates. Only for stretches that run inside system libraries
// known to leak: Qt's FFmpeg playback keeps the options of each decoder it
// opens, and the GL driver a block of its first frame conversion. Does
// nothing in other builds.
class ForeignLeaksIgnored {
public:
    ForeignLeaksIgnored();
    ~ForeignLeaksIgnored();
    ForeignLeaksIgnored(const ForeignLeaksIgnored&) = delete;
    ForeignLeaksIgnored& operator=(const ForeignLeaksIgnored&) = delete;
};

} // namespace TestSupport
