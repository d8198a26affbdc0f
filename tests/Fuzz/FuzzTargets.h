#pragma once

#include <cstddef>
#include <cstdint>

// The readers of files that other programs or people can write, each fed one
// input. Every target returns 0; it aborts when the reader breaks one of its
// own promises (a decoded value that does not survive writing and reading
// again), so that libFuzzer and the replay test both report it.
namespace FuzzTargets {

// The promotions property list of the history folder.
int promotions(const std::uint8_t* data, std::size_t size);
// A ".fileref" document of a file-list entry.
int fileReferences(const std::uint8_t* data, std::size_t size);
// The settings file, loaded from disk and written back once.
int settingsFile(const std::uint8_t* data, std::size_t size);
// An agent annotation document.
int agentDocument(const std::uint8_t* data, std::size_t size);
// Image bytes handed in from outside (clipboard, command line).
int untrustedImage(const std::uint8_t* data, std::size_t size);

} // namespace FuzzTargets
