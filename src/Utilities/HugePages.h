#pragma once

#include <QByteArray>

#include <cstddef>

// Asks for transparent huge pages behind the whole 2 MiB pages that lie in
// [data, data + bytes), before they are first touched. A fresh buffer of
// tens of megabytes otherwise takes a page fault for every 4 KiB, which on
// some machines costs more than filling it. Only advice: without huge pages
// the memory works as any other.
void adviseHugePages(void* data, size_t bytes);

// Takes the first-touch faults of [data, data + bytes) on several threads at
// once, ahead of a writer that fills the buffer on one thread (a decoder).
// Each fresh page costs a fault and a clear, which some virtual machines
// make slow enough to dominate the writer's own work.
void populateInParallel(void* data, size_t bytes);

// An empty byte array whose capacity (at least `capacity` bytes) lies in
// whole huge pages, head and tail included: appending up to the capacity
// neither moves the bytes nor faults a 4 KiB page.
QByteArray byteArrayOnHugePages(qsizetype capacity);
