#pragma once
// The simulated host: the image ranges at their fixed addresses, filled with int3 so that a stray
// jump traps, with the host's protections, plus the host bytes the libraries expect at their sites.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct ByteDiff {
    uint32_t address;
    std::vector<uint8_t> before;  // pristine
    std::vector<uint8_t> after;   // now
};

class HostImage {
public:
    // Maps the image on first use and lays out the host content; afterwards the same image.
    static HostImage& instance();

    // Puts every byte and every protection back as they were after the image was built.
    void reset();
    // Ranges (merged, gaps of less than 8 equal bytes joined) where the image differs from the pristine one.
    std::vector<ByteDiff> diff() const { return diff_from(pristine_); }
    // The same against an earlier snapshot of the whole image (`before` holds the old bytes).
    std::vector<ByteDiff> diff_from(const std::vector<uint8_t>& snapshot) const;
    // Every byte of the image as it is now.
    std::vector<uint8_t> snapshot() const;
    bool equals_pristine() const { return diff().empty(); }
    // The pristine byte at an address.
    uint8_t pristine(uint32_t address) const;

private:
    HostImage();
    void map();
    void apply_protections();
    std::vector<uint8_t> pristine_;
};

inline HostImage& host() { return HostImage::instance(); }
// Shorthand for tests: a clean host for every test.
inline void reset_host() { HostImage::instance().reset(); }

std::string hex(const std::vector<uint8_t>& bytes);

}  // namespace sim
