#include "nextvesk/pattern/pattern_substitution.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "host/nextvesk_sites.h"
#include "nextvesk/pattern/apply_generator.h"
#include "nextvesk/pattern/byte_streams.h"
#include "nextvesk/pattern/file_proxy.h"
#include "nextvesk/pattern/pattern_data.h"
#include "nextvesk/script/pattern_generators.h"
#include "platform/win.h"

namespace nextvesk {

namespace {

namespace fr = host::file_reader;

// The message boxes of a failed pattern load, limited as the host's text buffers are.
constexpr size_t kMessageLimit = 255;

struct CachedBytes {
    const uint8_t* data;
    uint32_t size;
};

// Created on first use (thread-safe), then unguarded: pattern opens do not run concurrently.
// Entries and their bytes live for the process.
std::map<std::string, CachedBytes>& pattern_cache() {
    static std::map<std::string, CachedBytes> cache;
    return cache;
}

[[noreturn]] void end_with_debug_box(std::string text) {
    if (text.size() > kMessageLimit) text.resize(kMessageLimit);
    MessageBoxA(nullptr, text.c_str(), "Debug", MB_OK);
    ExitProcess(static_cast<UINT>(-1));
    std::abort();
}

[[noreturn]] void failed_to_load(const std::string& path, const std::string& reason = {}) {
    std::string text = "[wrap_game_file] failed to load \"" + path + "\"";
    if (!reason.empty()) text += ": " + reason;
    end_with_debug_box(text);
}

// The host reader's whole file in a malloc'd buffer, through its size and read slots only: the
// other slots of the host's reader are not ours to rely on. The buffer starts zeroed, so bytes a
// short read left out reach the parser as zeros, never as whatever the heap held.
uint8_t* read_whole(host::IFileReader* reader, const std::string& path, uint32_t& size) {
    size = fr::size(reader);
    auto* buffer = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    if (buffer == nullptr) failed_to_load(path, "not enough memory");
    fr::read(reader, buffer, size);
    return buffer;
}

}  // namespace

std::string pattern_name_from_path(const char* path) {
    const char* start = std::strrchr(path, '/');
    start = start ? start + 1 : path;
    const char* dot = std::strrchr(start, '.');
    return dot ? std::string(start, dot) : std::string(start);
}

std::string character_pattern_path(const std::string& name) {
    return host::kCharacterFolder + name + "/" + name + host::kPatternExtension;
}

bool substitutes(const char* path, std::string* name) {
    if (path == nullptr || std::strstr(path, host::kPatternExtension) == nullptr) return false;
    // Any path holding ".pat": how the host spells a character's path (separators, letter case)
    // is not fixed, so the name alone decides.
    std::string n = pattern_name_from_path(path);
    if (!has_generator(n)) return false;
    if (name) *name = std::move(n);
    return true;
}

PatternBytes wrap_game_file(const char* name) {
    const std::string path = character_pattern_path(name);
    host::IFileReader* reader = nullptr;
    if (!host::game_open_file(&reader, path.c_str()) || reader == nullptr) failed_to_load(path);
    uint32_t size = 0;
    uint8_t* buffer = read_whole(reader, path, size);

    Pattern_Tools::PatternData data;
    {
        BufferReader in(size, buffer);  // frees the buffer
        std::string error;
        if (!data.deserialize(in, &error)) failed_to_load(path, error);
    }
    if (!apply_generator(name, data)) return {};

    MemoryStream out;
    try {
        data.serialize(out);
    } catch (const Pattern_Tools::PatternWriteError&) {
        return {};
    }
    const auto& bytes = out.bytes();
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (copy == nullptr) return {};
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    return {true, copy, static_cast<uint32_t>(bytes.size())};
}

host::IFileReader* create_file_proxy(const char* name) {
    auto& cache = pattern_cache();
    auto it = cache.find(name);
    if (it == cache.end()) {
        PatternBytes r = wrap_game_file(name);
        if (!r.ok) end_with_debug_box(std::string("Framedata generation for ") + name + " failed\n");
        it = cache.emplace(name, CachedBytes{r.data, r.size}).first;
    }
    FileProxy* proxy = new_file_proxy(it->second.data, it->second.size);
    return proxy ? as_reader(proxy) : nullptr;
}

size_t pattern_cache_size() { return pattern_cache().size(); }

}  // namespace nextvesk
