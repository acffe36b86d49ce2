/*
 * Supplies host files for the archive and pattern sites: a table of named files, a fake open
 * routine that game_open_file jumps to, and a fake reader. The reader's method table answers
 * destroy, read, last_read, seek and size with the host's thiscall convention. Opening copies the
 * named file into a calloc'd reader with its own malloc'd buffer. The start-up archive block and
 * the pattern-open site are laid out as host code, and the run functions execute them from entry
 * to end address.
 */
#include "sim/host/host_nextvesk.h"

#include <cstdlib>
#include <cstring>

#include "hook/code_writer.h"
#include "host/image.h"
#include "host/nextvesk_sites.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_content.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;

// Read-only data of the host that no patched site touches: the base archive names.
constexpr uint32_t kArchiveNames = 0x87E000;
// Each base archive name gets a 16-byte cell: name i sits at 0x87E000 + 0x10 * i.
constexpr uint32_t kArchiveNameStride = 0x10;

// The pattern-open site: mov ecx, esi; push edi; call game_open_file; test al, al.
constexpr uint32_t kPatternOpenEntry = host::addr::pattern_open_call - 3;

// Always frees the data buffer; the reader itself is freed only when bit 0 of flags is set. self
// is returned either way.
HOST_ENTRY FakeHostReader* HOST_THISCALL reader_destroy(FakeHostReader* self, uint32_t flags) {
    record_host_call("host_reader_destroy", self, {flags});
    std::free(self->data);
    self->data = nullptr;
    if (flags & 1) std::free(self);
    return self;
}

// Copies at most what is left past position, so a read at or past the end copies nothing, sets
// last_read to 0 and still answers true. With size 10, position 8 and n 5, it copies 2. This slot
// records no call.
HOST_ENTRY bool HOST_THISCALL reader_read(FakeHostReader* self, void* destination, uint32_t n) {
    uint32_t left = self->position < self->size ? self->size - self->position : 0;
    uint32_t k = n < left ? n : left;
    if (k) std::memcpy(destination, self->data + self->position, k);
    self->position += k;
    self->last_read = k;
    return true;
}

HOST_ENTRY uint32_t HOST_THISCALL reader_last_read(FakeHostReader* self) {
    record_host_call("host_reader_last_read", self, {});
    return self->last_read;
}

HOST_ENTRY uint32_t HOST_THISCALL reader_seek(FakeHostReader* self, uint32_t offset, uint32_t origin) {
    record_host_call("host_reader_seek", self, {offset, origin});
    // Origin 0 counts from the start, 1 from the current position, and any other value counts
    // offset back from the end. The result is clamped to size: size 100, origin 2, offset 30 gives
    // 70.
    uint32_t p = origin == 0 ? offset : origin == 1 ? self->position + offset : self->size - offset;
    self->position = p <= self->size ? p : self->size;
    return self->position;
}

HOST_ENTRY uint32_t HOST_THISCALL reader_size(FakeHostReader* self) { return self->size; }

// The reader's first word points at this table, and is_host_reader recognises a fake reader by
// that address.
void* reader_vtable[] = {reinterpret_cast<void*>(&reader_destroy), reinterpret_cast<void*>(&reader_read),
                         reinterpret_cast<void*>(&reader_last_read), reinterpret_cast<void*>(&reader_seek),
                         reinterpret_cast<void*>(&reader_size)};

HOST_ENTRY bool HOST_THISCALL fake_open_file(host::IFileReader** out, const char* path) {
    // Recorded before any check, so failed opens show up too; a null path is recorded as an empty
    // string.
    record_host_call("game_open_file", out, {hook::address_of(path)}, path ? path : "");
    if (out == nullptr || path == nullptr) return false;
    // With this switch set, the open answers true without creating a reader or touching *out.
    if (open_file_answers_without_reader()) return true;
    auto it = host_files().find(path);
    if (it == host_files().end()) return false;
    auto* reader = static_cast<FakeHostReader*>(std::calloc(1, sizeof(FakeHostReader)));
    reader->vtable = reader_vtable;
    reader->size = static_cast<uint32_t>(it->second.size());
    // Allocates at least one byte, so an empty file still gets a buffer.
    reader->data = static_cast<uint8_t*>(std::malloc(reader->size ? reader->size : 1));
    if (reader->size) std::memcpy(reader->data, it->second.data(), reader->size);
    *out = reinterpret_cast<host::IFileReader*>(reader);
    return true;
}

}  // namespace

std::map<std::string, std::vector<uint8_t>>& host_files() {
    static std::map<std::string, std::vector<uint8_t>> files;
    return files;
}

// Clears the file table and the no-reader switch together.
void reset_host_files() {
    host_files().clear();
    open_file_answers_without_reader() = false;
}

bool& open_file_answers_without_reader() {
    static bool set = false;
    return set;
}

bool is_host_reader(uint32_t reader) {
    // Reads the object's first word, so reader must point at readable memory.
    return host::at<const FakeHostReader>(reader)->vtable == reader_vtable;
}

void place_nextvesk_sites() {
    using namespace host::addr;
    // The start-up block: each base archive pushed and added, then the three arguments removed
    // at once (33 bytes, 0x7FB846-0x7FB866).
    for (uint32_t i = 0; i < 3; ++i) place_string(kArchiveNames + i * kArchiveNameStride, host::kBaseArchives[i]);
    // The single add esp, 12 after the three calls removes all three pushes, so game_add_archive
    // must leave its argument on the stack.
    place_code(startup_archive_block, [](x86::Assembler& a) {
        for (uint32_t i = 0; i < 3; ++i) {
            a.push(asmjit::imm(kArchiveNames + i * kArchiveNameStride));
            a.call(asmjit::imm(game_add_archive));
        }
        a.add(x86::esp, 12);
    });
    // The pattern-file open: the reader slot in ecx, the path pushed, the call, its answer tested.
    place_code(kPatternOpenEntry, [](x86::Assembler& a) {
        // mov ecx, esi (2 bytes) and push edi (1 byte) put the call at kPatternOpenEntry + 3.
        a.mov(x86::ecx, x86::esi);
        a.push(x86::edi);
        a.call(asmjit::imm(game_open_file));
        a.test(x86::al, x86::al);
    });
    // From here on, a call to game_open_file in host code lands in fake_open_file.
    route_to_fake(game_open_file, reinterpret_cast<const void*>(&fake_open_file));
}

SiteResult run_host_startup() {
    SiteRun run;
    run.entry = host::addr::startup_archive_block;
    run.resume = host::addr::startup_archive_block_end;
    return run_site(run);
}

// esi holds the address that receives the reader pointer, and edi holds the path; these are the
// registers the open site reads.
SiteResult run_pattern_open(uint32_t out, const char* path) {
    SiteRun run;
    run.entry = kPatternOpenEntry;
    run.resume = host::addr::pattern_open_call_end;
    run.regs.esi = out;
    run.regs.edi = hook::address_of(path);
    return run_site(run);
}

}  // namespace sim
