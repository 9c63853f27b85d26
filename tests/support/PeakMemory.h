#pragma once

#include <fstream>
#include <string>

// The peak resident size of this process so far (VmHWM), in KiB; -1 when the system does not say.
inline long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}
