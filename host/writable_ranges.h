#pragma once
// Makes the host's code, read-only data and data ranges writable for the length of a call and
// then puts back every region's own protection.
#include <cstdint>
#include <vector>

#include "host/image.h"

namespace host {

class WritableRanges {
public:
    // Order of the ranges as given; each is made read-write-execute.
    explicit WritableRanges(std::initializer_list<ImageRange> ranges = {kCode, kReadOnlyData, kData});
    ~WritableRanges();
    WritableRanges(const WritableRanges&) = delete;
    WritableRanges& operator=(const WritableRanges&) = delete;
    // False when some range could not be made writable (what was changed is restored anyway);
    // a caller then writes nothing.
    bool ok() const { return ok_; }

private:
    struct Region {
        uint32_t start, length;
        unsigned long protect;
    };
    std::vector<Region> saved_;
    bool ok_ = true;
};

}  // namespace host
