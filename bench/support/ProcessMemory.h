#pragma once

#include <fstream>
#include <string>

namespace ProcessMemory {

// A field of /proc/self/status (VmRSS, VmHWM, …) in MiB; 0 when absent.
inline double statusMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
    }
    return 0;
}

// Starts a new peak: VmHWM falls back to the current resident size.
inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace ProcessMemory
