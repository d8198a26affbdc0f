#pragma once

#include <QtGlobal>

// The top-level boxes of a recording file as the writer lays them out: "ftyp",
// an empty "moov", then one "moof" and its "mdat" per fragment ("mfra" and
// other boxes after a whole fragment are kept). A box whose size runs past the
// end of the file, or that cannot be a box, ends what can be used: a fragment
// torn there is not whole.
struct FragmentedRecordingLayout {
    // Bytes from the start up to the end of the last whole fragment, or of the
    // header when no fragment is whole.
    qint64 usableBytes = 0;
    qint64 fileBytes = 0;
    int wholeFragments = 0;
    // The file starts with "ftyp" and has its "moov" before any fragment.
    bool hasHeader = false;

    // Reads the boxes of the open file; nothing but their headers is read.
    // A read error is reported as a file that ends there.
    static FragmentedRecordingLayout read(int fd);
};
