// VirtualProtect and friends over mprotect. Linux cannot be asked for a page's protection, so the
// stand-in keeps a table of the protections it set, and reads /proc/self/maps for pages it has
// never touched and to learn which pages are mapped at all. A call works on whole ranges and reads
// the maps at most once (VirtualProtect not at all over pages whose protection it set itself):
// making the host image writable and back is a handful of calls over a thousand pages each.
#include <elf.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/test_control.h"
#include "platform/win.h"

namespace {

constexpr uintptr_t kPage = 0x1000;
constexpr size_t kPageCount = size_t(1) << 20;  // 4 KiB pages of the 32-bit address space

size_t page_index(uintptr_t page) { return page / kPage; }

struct MappedRange {
    uintptr_t begin, end;
    DWORD protect;
    uintptr_t allocation_base;
};

struct State {
    std::mutex mutex;
    // The protection we set on each page (the guard modifier included), 0 where we never set one.
    std::vector<uint16_t> pages = std::vector<uint16_t>(kPageCount, 0);
    std::map<uintptr_t, SIZE_T> allocations;  // VirtualAlloc base -> size
    kr::winsim::ProtectFailure failure;
    int fail_countdown = 0;
    int protect_calls = 0;
    int flush_calls = 0;
};

State& state() {
    static State s;
    return s;
}

DWORD from_posix(bool r, bool w, bool x) {
    if (x) return w ? PAGE_EXECUTE_READWRITE : r ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    if (w) return PAGE_READWRITE;
    return r ? PAGE_READONLY : PAGE_NOACCESS;
}

// The bits of a protection the stand-in keeps: the access kind and the guard modifier.
constexpr DWORD kKeptProtection = 0xFF | PAGE_GUARD;

bool to_posix(DWORD protect, int& out) {
    if (protect & PAGE_GUARD) {
        // Windows faults on the first touch of a guard page and then clears the modifier; here
        // every touch faults until the protection is changed, which is what code that must keep
        // away from such a page needs to see. A guard on a no-access page is refused, as there.
        int access = 0;
        if ((protect & 0xFF) == PAGE_NOACCESS || !to_posix(protect & 0xFF, access)) return false;
        out = PROT_NONE;
        return true;
    }
    switch (protect & 0xFF) {
        case PAGE_NOACCESS: out = PROT_NONE; return true;
        case PAGE_READONLY: out = PROT_READ; return true;
        case PAGE_READWRITE:
        case PAGE_WRITECOPY: out = PROT_READ | PROT_WRITE; return true;
        case PAGE_EXECUTE: out = PROT_EXEC; return true;
        case PAGE_EXECUTE_READ: out = PROT_READ | PROT_EXEC; return true;
        case PAGE_EXECUTE_READWRITE:
        case PAGE_EXECUTE_WRITECOPY: out = PROT_READ | PROT_WRITE | PROT_EXEC; return true;
        default: return false;
    }
}

// Whether the file's executable load segments cover `offset`. Under a user-mode emulator the
// maps file shows code pages of loaded libraries without x (the emulator maps guest code
// non-executable on the host), so the library's own program headers tell what is code.
const std::vector<std::pair<uint32_t, uint32_t>>& executable_file_ranges(const char* path) {
    static std::map<std::string, std::vector<std::pair<uint32_t, uint32_t>>> cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        if (std::FILE* f = std::fopen(path, "rb")) {
            Elf32_Ehdr eh;
            if (std::fread(&eh, sizeof eh, 1, f) == 1 && std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
                eh.e_ident[EI_CLASS] == ELFCLASS32 && eh.e_phentsize == sizeof(Elf32_Phdr)) {
                for (int i = 0; i < eh.e_phnum; ++i) {
                    Elf32_Phdr ph;
                    if (std::fseek(f, static_cast<long>(eh.e_phoff + i * sizeof ph), SEEK_SET) != 0 ||
                        std::fread(&ph, sizeof ph, 1, f) != 1)
                        break;
                    if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X))
                        ranges.emplace_back(ph.p_offset & ~(kPage - 1), ph.p_offset + ph.p_filesz);
                }
            }
            std::fclose(f);
        }
        it = cache.emplace(path, std::move(ranges)).first;
    }
    return it->second;
}

// One line of the maps file: "begin-end perms offset device inode [path]", numbers in hex.
bool parse_maps_line(const char* line, unsigned long long& b, unsigned long long& e, char (&perms)[8],
                     unsigned long long& offset, char* path, size_t path_size) {
    char* at = nullptr;
    b = std::strtoull(line, &at, 16);
    if (at == line || *at != '-') return false;
    const char* from = at + 1;
    e = std::strtoull(from, &at, 16);
    if (at == from || *at != ' ') return false;
    ++at;
    size_t n = 0;
    while (*at != ' ' && *at != '\0' && n + 1 < sizeof perms) perms[n++] = *at++;
    perms[n] = '\0';
    if (n < 3) return false;
    while (*at == ' ') ++at;
    offset = std::strtoull(at, &at, 16);
    // Device and inode, then the path if there is one.
    for (int field = 0; field < 2; ++field) {
        while (*at == ' ') ++at;
        while (*at != ' ' && *at != '\0' && *at != '\n') ++at;
    }
    while (*at == ' ') ++at;
    n = 0;
    while (*at != '\0' && *at != '\n' && *at != ' ' && n + 1 < path_size) path[n++] = *at++;
    path[n] = '\0';
    return true;
}

// The whole maps file in as few reads as the kernel allows.
std::string read_maps_text() {
    std::string text;
    int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char block[16384];
    for (;;) {
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    return text;
}

std::vector<MappedRange> read_maps() {
    std::vector<MappedRange> out;
    const std::string text = read_maps_text();
    // Each field's parser stops at the end of its line.
    for (const char* next = text.c_str(); *next != '\0';) {
        const char* line = next;
        const char* end_of_line = std::strchr(line, '\n');
        next = end_of_line != nullptr ? end_of_line + 1 : line + std::strlen(line);
        unsigned long long b, e, offset = 0;
        char perms[8] = {};
        char path[400] = {};
        if (!parse_maps_line(line, b, e, perms, offset, path, sizeof path)) continue;
        if (b > 0xFFFFFFFFull) continue;
        if (e > 0x100000000ull) e = 0x100000000ull;
        bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
        auto push = [&](uintptr_t begin, uintptr_t end, bool exec) {
            MappedRange m{begin, end, from_posix(r, w, exec), begin};
            // Adjacent ranges of one file or allocation count as one allocation for VirtualQuery.
            if (!out.empty() && out.back().end == m.begin) m.allocation_base = out.back().allocation_base;
            out.push_back(m);
        };
        uintptr_t begin = static_cast<uintptr_t>(b);
        uintptr_t end = static_cast<uintptr_t>(e - 1) + 1;
        if (path[0] != '/' || w || x) {
            push(begin, end, x);
            continue;
        }
        // A read-only file mapping may hold code the maps file does not show as such: cut it
        // where the file's executable segments start and end.
        uintptr_t at = begin;
        for (const auto& [file_begin, file_end] : executable_file_ranges(path)) {
            unsigned long long lo = std::max<unsigned long long>(file_begin, offset);
            unsigned long long hi = std::min<unsigned long long>(file_end, offset + (e - b));
            if (lo >= hi) continue;
            uintptr_t code_begin = static_cast<uintptr_t>(b + (lo - offset)) & ~(kPage - 1);
            uintptr_t code_end = static_cast<uintptr_t>((b + (hi - offset) + kPage - 1) & ~uint64_t(kPage - 1));
            if (code_begin < at) code_begin = at;
            if (code_begin > at) push(at, code_begin, false);
            if (code_end > code_begin) push(code_begin, code_end, true);
            at = code_end > at ? code_end : at;
        }
        if (at < end || (end == 0 && at != 0)) push(at, end, false);
    }
    return out;
}

// The maps file lists ranges in address order, so a range is found by its begin.
const MappedRange* find_range(const std::vector<MappedRange>& maps, uintptr_t page) {
    auto after = std::upper_bound(maps.begin(), maps.end(), page,
                                  [](uintptr_t p, const MappedRange& r) { return p < r.begin; });
    if (after == maps.begin()) return nullptr;
    const MappedRange& r = *(after - 1);
    return page < r.end || r.end == 0 ? &r : nullptr;
}

DWORD protection_of(State& s, const std::vector<MappedRange>& maps, uintptr_t page) {
    const MappedRange* r = find_range(maps, page);
    if (r == nullptr) {
        // Unmapped since we set it: what we knew of the page is gone.
        s.pages[page_index(page)] = 0;
        return 0;
    }
    uint16_t set = s.pages[page_index(page)];
    return set != 0 ? set : r->protect;
}

// Whether every page from first to last (page addresses) lies in some mapping.
bool all_mapped(const std::vector<MappedRange>& maps, uint64_t first, uint64_t last) {
    uint64_t at = first;
    while (at <= last) {
        const MappedRange* r = find_range(maps, static_cast<uintptr_t>(at));
        if (r == nullptr) return false;
        if (r->end == 0) return true;  // reaches the top of the address space
        at = r->end;
    }
    return true;
}

}  // namespace

extern "C" BOOL WINAPI VirtualProtect(LPVOID address, SIZE_T size, DWORD new_protect, PDWORD old_protect) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    ++s.protect_calls;
    int posix = 0;
    if (old_protect == nullptr) {
        // Windows faults on storing the old protection before it changes anything.
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    if (!to_posix(new_protect, posix)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (s.fail_countdown > 0 && --s.fail_countdown == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (s.failure && s.failure(address, size, new_protect)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto start = reinterpret_cast<uintptr_t>(address) & ~(kPage - 1);
    uint64_t last = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)) + (size ? size : 1) - 1) & ~uint64_t(kPage - 1);
    if (last > 0xFFFFFFFFull) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    auto first = s.pages.begin() + static_cast<ptrdiff_t>(page_index(start));
    auto past = s.pages.begin() + static_cast<ptrdiff_t>(page_index(static_cast<uintptr_t>(last)) + 1);
    DWORD first_old = *first;
    // Pages that all carry a protection we set were mapped when we set it; mprotect itself tells
    // whether one went away since. Only other ranges need the maps file, so that a range with a
    // hole fails before any of it changes.
    bool known = std::find(first, past, uint16_t{0}) == past;
    if (!known) {
        auto maps = read_maps();
        if (!all_mapped(maps, start, last)) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        first_old = protection_of(s, maps, start);
    }
    if (::mprotect(reinterpret_cast<void*>(start), static_cast<size_t>(last - start + kPage), posix) != 0) {
        if (known) {
            // Forget what the maps file no longer shows.
            auto maps = read_maps();
            for (uint64_t p = start; p <= last; p += kPage) protection_of(s, maps, static_cast<uintptr_t>(p));
        }
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    std::fill(first, past, static_cast<uint16_t>(new_protect & kKeptProtection));
    *old_protect = first_old;
    return TRUE;
}

extern "C" SIZE_T WINAPI VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
    if (info == nullptr || length < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    auto maps = read_maps();
    auto page = reinterpret_cast<uintptr_t>(address) & ~(kPage - 1);
    std::memset(info, 0, sizeof *info);
    info->BaseAddress = reinterpret_cast<PVOID>(page);
    const MappedRange* r = find_range(maps, page);
    if (r == nullptr) {
        uintptr_t next = 0;
        for (const auto& m : maps)
            if (m.begin > page) { next = m.begin; break; }
        info->State = MEM_FREE;
        info->Protect = PAGE_NOACCESS;
        info->RegionSize = (next ? next : 0) - page;
        return sizeof *info;
    }
    DWORD prot = protection_of(s, maps, page);
    uintptr_t end = page;
    while (true) {
        uintptr_t next = end + kPage;
        if (next == 0 || next < end) break;
        end = next;
        if (protection_of(s, maps, end) != prot) break;
    }
    info->AllocationBase = reinterpret_cast<PVOID>(r->allocation_base);
    info->AllocationProtect = r->protect;
    info->RegionSize = end - page;
    info->State = MEM_COMMIT;
    info->Protect = prot;
    info->Type = MEM_PRIVATE;
    return sizeof *info;
}

extern "C" LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD, DWORD protect) {
    int posix = 0;
    if (size == 0 || !to_posix(protect, posix)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | (address ? MAP_FIXED_NOREPLACE : 0);
    void* p = ::mmap(address, size, posix, flags, -1, 0);
    if (p == MAP_FAILED || (address && p != address)) {
        if (p != MAP_FAILED) ::munmap(p, size);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    for (uintptr_t q = reinterpret_cast<uintptr_t>(p); q < reinterpret_cast<uintptr_t>(p) + size; q += kPage)
        s.pages[page_index(q)] = static_cast<uint16_t>(protect & kKeptProtection);
    s.allocations[reinterpret_cast<uintptr_t>(p)] = size;
    return p;
}

extern "C" BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD free_type) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    auto it = s.allocations.find(reinterpret_cast<uintptr_t>(address));
    // Releasing takes the base of an allocation and size 0, and releases all of it.
    if ((free_type & MEM_RELEASE) == 0 || size != 0 || it == s.allocations.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SIZE_T length = it->second;
    ::munmap(address, length);
    s.allocations.erase(it);
    for (uintptr_t q = reinterpret_cast<uintptr_t>(address); q < reinterpret_cast<uintptr_t>(address) + length; q += kPage)
        s.pages[page_index(q)] = 0;
    return TRUE;
}

extern "C" HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

extern "C" BOOL WINAPI FlushInstructionCache(HANDLE, LPCVOID, SIZE_T) {
    // x86 keeps instruction fetch coherent with stores; the count is what tests look at.
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    ++s.flush_calls;
    return TRUE;
}

namespace kr::winsim {

void set_virtual_protect_failure(ProtectFailure rule) {
    std::lock_guard<std::mutex> g(state().mutex);
    state().failure = std::move(rule);
}

void fail_nth_virtual_protect(int n) {
    std::lock_guard<std::mutex> g(state().mutex);
    state().fail_countdown = n;
}

int virtual_protect_calls() {
    std::lock_guard<std::mutex> g(state().mutex);
    return state().protect_calls;
}

int flush_instruction_cache_calls() {
    std::lock_guard<std::mutex> g(state().mutex);
    return state().flush_calls;
}

void reset_counters() {
    std::lock_guard<std::mutex> g(state().mutex);
    state().protect_calls = 0;
    state().flush_calls = 0;
    state().fail_countdown = 0;
}

DWORD page_protection(const void* address) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    auto maps = read_maps();
    return protection_of(s, maps, reinterpret_cast<uintptr_t>(address) & ~(kPage - 1));
}

}  // namespace kr::winsim
