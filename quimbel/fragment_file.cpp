/*
 * Reads and checks the fragment file into a FragmentSet. A bounds-checked Reader walks the bytes,
 * and parse_fragment_file consumes the header, version, fragments and site entries in file order.
 * check_fragment vets each fragment's relocations, and each site entry must match a row of
 * all_sites(). Trailing bytes or trampolines too large for the code pool reject the file. Every
 * failure returns nullopt with `error` set, so no partial set ever escapes; load_fragment_file
 * adds the file read and a path prefix on the message.
 */
#include "quimbel/fragment_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/image.h"
#include "platform/file_access.h"
#include "quimbel/arena.h"
#include "quimbel/patch_sites.h"

namespace quimbel {

namespace {

// Each site's trampoline is its fragment plus this jump back to the host.
constexpr uint32_t kTrampolineTail = 5;  // E9 rel32 back to the host

// A cursor over the span: a read that does not fit returns false and leaves the position
// unchanged.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data_(data) {}
    bool u32(uint32_t& v) {
        if (left() < 4) return false;
        // memcpy tolerates unaligned positions; the value is read in native byte order.
        std::memcpy(&v, data_.data() + pos_, 4);
        pos_ += 4;
        return true;
    }
    bool bytes(size_t n, std::vector<uint8_t>& out) {
        if (left() < n) return false;
        // left() has already shown that pos_ + n stays inside the span.
        out.assign(data_.begin() + static_cast<std::ptrdiff_t>(pos_), data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return true;
    }
    // pos_ never passes data_.size(), so this cannot underflow.
    size_t left() const { return data_.size() - pos_; }
    size_t position() const { return pos_; }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

bool is_branch_displacement(const std::vector<uint8_t>& code, uint32_t offset) {
    // The displacement of E8 (call) or E9 (jump) starts one byte after the opcode; the caller has
    // checked that offset is within the fragment.
    if (offset >= 1 && (code[offset - 1] == 0xE8 || code[offset - 1] == 0xE9)) return true;
    // A conditional near jump is two bytes, 0F then 80..8F, so the second byte's high nibble must
    // be 8.
    return offset >= 2 && code[offset - 2] == 0x0F && (code[offset - 1] & 0xF0) == 0x80;
}

std::string check_fragment(const CodeFragment& f) {
    std::vector<Relocation> sorted = f.relocations;
    // Sorting a copy lets the overlap test compare neighbours only, without changing the
    // fragment's own order.
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.offset < b.offset; });
    for (size_t i = 0; i < sorted.size(); ++i) {
        const Relocation& r = sorted[i];
        // Written as a subtraction so a huge offset cannot wrap: in a 10-byte fragment offset 6
        // passes (10 - 6 = 4), offset 7 fails.
        if (r.offset > f.bytes.size() || f.bytes.size() - r.offset < 4)
            return "relocation at offset " + std::to_string(r.offset) + " lies outside its " +
                   std::to_string(f.bytes.size()) + "-byte fragment";
        // Offsets 3 and 5 overlap because 3 + 4 = 7 > 5; the earlier offset already passed the
        // bound, so the sum cannot wrap.
        if (i > 0 && sorted[i - 1].offset + 4 > r.offset)
            return "relocations at offsets " + std::to_string(sorted[i - 1].offset) + " and " + std::to_string(r.offset) +
                   " overlap";
        uint32_t placeholder;
        std::memcpy(&placeholder, f.bytes.data() + r.offset, 4);
        if (placeholder != kRelocationPlaceholder)
            return "relocation at offset " + std::to_string(r.offset) + " does not hold DE AD BE EF";
        if (!is_branch_displacement(f.bytes, r.offset))
            return "relocation at offset " + std::to_string(r.offset) + " follows no call, jump or conditional jump";
        // Relocated branches may only land in the host's code range.
        if (!host::kCode.contains(r.target))
            return "relocation at offset " + std::to_string(r.offset) + " targets " + hex(r.target) +
                   ", outside the host's code";
    }
    return {};
}

}  // namespace

// Each site gets its own trampoline, so a fragment shared by several sites is counted once per
// site: 342 sites of 10-byte fragments take 342 × 15 = 5130 bytes.
uint32_t FragmentSet::trampoline_bytes() const {
    uint64_t total = 0;
    for (uint32_t f : site_fragment) total += fragments.at(f).bytes.size() + kTrampolineTail;
    // Totals are summed in 64 bits and saturate, so an oversized set still fails the pool check
    // rather than wrapping to a small number.
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

std::optional<FragmentSet> parse_fragment_file(std::span<const uint8_t> data, std::string& error) {
    Reader in(data);
    std::vector<uint8_t> magic;
    uint32_t version = 0;
    if (!in.bytes(sizeof kFragmentMagic, magic) || std::memcmp(magic.data(), kFragmentMagic, sizeof kFragmentMagic) != 0) {
        error = "not a fragment file (no QMBLFRAG header)";
        return std::nullopt;
    }
    // A failed read leaves version at 0, which the message then shows.
    if (!in.u32(version) || version != kFragmentFileVersion) {
        error = "unsupported fragment file version " + std::to_string(version);
        return std::nullopt;
    }
    FragmentSet set;
    uint32_t fragment_count = 0;
    // The count is capped at the site count before any fragment is read, which bounds the loop.
    if (!in.u32(fragment_count) || fragment_count == 0 || fragment_count > kSiteCount) {
        error = "fragment count " + std::to_string(fragment_count) + " is not between 1 and " + std::to_string(kSiteCount);
        return std::nullopt;
    }
    for (uint32_t i = 0; i < fragment_count; ++i) {
        CodeFragment f;
        uint32_t length = 0, relocations = 0;
        std::string where = "fragment " + std::to_string(i) + ": ";
        // Each relocation takes 8 bytes, so this check, made after the code bytes are read,
        // guarantees the unchecked reads below succeed.
        if (!in.u32(length) || !in.u32(relocations) || !in.bytes(length, f.bytes) || relocations > in.left() / 8) {
            error = where + "the file ends inside it";
            return std::nullopt;
        }
        for (uint32_t k = 0; k < relocations; ++k) {
            Relocation r{};
            in.u32(r.offset);
            in.u32(r.target);
            f.relocations.push_back(r);
        }
        if (std::string problem = check_fragment(f); !problem.empty()) {
            error = where + problem;
            return std::nullopt;
        }
        set.fragments.push_back(std::move(f));
    }
    uint32_t site_count = 0;
    // There must be exactly one entry per site of the table; combined with the duplicate check,
    // every site gets a fragment.
    if (!in.u32(site_count) || site_count != kSiteCount) {
        error = "site count " + std::to_string(site_count) + ", the character has " + std::to_string(kSiteCount);
        return std::nullopt;
    }
    auto sites = all_sites();
    std::array<bool, kSiteCount> seen{};
    for (uint32_t i = 0; i < kSiteCount; ++i) {
        uint32_t address = 0, length = 0, fragment = 0;
        if (!in.u32(address) || !in.u32(length) || !in.u32(fragment)) {
            error = "the file ends inside the site entries";
            return std::nullopt;
        }
        // A site is matched by address, and its replaced length must agree with the table's row.
        auto it = std::find_if(sites.begin(), sites.end(), [&](const PatchSiteRow& s) { return s.address == address; });
        if (it == sites.end() || it->length != length) {
            error = "site " + hex(address) + "/" + std::to_string(length) + " is not one of the character's sites";
            return std::nullopt;
        }
        size_t number = static_cast<size_t>(it - sites.begin());
        if (seen[number]) {
            error = "site " + hex(address) + " is given twice";
            return std::nullopt;
        }
        // After this check every site_fragment entry indexes fragments, so later .at() lookups
        // cannot throw.
        if (fragment >= fragment_count) {
            error = "site " + hex(address) + " names fragment " + std::to_string(fragment) + " of " +
                    std::to_string(fragment_count);
            return std::nullopt;
        }
        seen[number] = true;
        set.site_fragment[number] = fragment;
    }
    // Anything after the site entries makes the file invalid, even a single byte.
    if (in.left() != 0) {
        error = in.left() == 1 ? std::string("1 byte follows the site entries")
                               : std::to_string(in.left()) + " bytes follow the site entries";
        return std::nullopt;
    }
    // A file that is otherwise valid is still refused when its trampolines would overflow the code
    // pool.
    if (set.trampoline_bytes() > kTrampolineRoom) {
        error = "the trampolines need " + std::to_string(set.trampoline_bytes()) + " bytes, the code pool holds " +
                std::to_string(kTrampolineRoom);
        return std::nullopt;
    }
    return set;
}

std::optional<FragmentSet> load_fragment_file(const std::wstring& windows_path, std::string& error) {
    // The wide path is converted only for messages; reading uses the wide path itself.
    std::string shown = kr::platform::wide_to_utf8(windows_path);
    auto data = kr::platform::read_file(windows_path);
    if (!data) {
        error = "cannot read " + shown;
        return std::nullopt;
    }
    auto set = parse_fragment_file(std::span(reinterpret_cast<const uint8_t*>(data->data()), data->size()), error);
    if (!set) error = shown + ": " + error;
    return set;
}

}  // namespace quimbel
