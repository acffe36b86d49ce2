#pragma once
// What each step of the demo changed in the host image, and which step wrote the bytes that are
// still not pristine at the end.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/host/host_image.h"

namespace demo {

class ImageChanges {
public:
    // Starts from the image as it is now.
    ImageChanges();

    // The ranges that changed since the previous call, noted as written by `step`.
    std::vector<sim::ByteDiff> take(const std::string& step);

    struct Left {
        sim::ByteDiff diff;   // pristine -> now
        std::string writers;  // the steps that wrote its bytes, in address order
    };
    // Where the image differs from the pristine image now.
    std::vector<Left> left_from_pristine() const;
    // Whether any step changed a host byte.
    bool any_written() const { return !writer_.empty(); }

private:
    std::vector<uint8_t> last_;
    std::map<uint32_t, std::string> writer_;  // by address, for every byte a step changed
};

}  // namespace demo
