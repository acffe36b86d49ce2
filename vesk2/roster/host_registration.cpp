#include "vesk2/roster/host_registration.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "hook/stub.h"
#include "host/roster_sites.h"
#include "host/routines.h"
#include "vesk2/config/mod_paths.h"
#include "vesk2/config/path_text.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/patch/stub_jump.h"
#include "vesk2/roster/roster.h"
#include "vesk2/startup.h"

namespace vesk2 {

uint32_t character_count = 0;
uint32_t name_table_start = 0;

namespace sites = host::roster_sites;
namespace x86 = asmjit::x86;

void resolve_base_id(int32_t* id) {
    if (static_cast<uint32_t>(*id) <= sites::last_host_id) return;
    // Ids come from the host, a peer or a replay: look them up, never add a record for them.
    auto it = roster.find(*id);
    if (it == roster.end()) {
        *id = 0;
        return;
    }
    CharacterRecord& record = it->second;
    if (!record.generator_registered && nextvesk_register_generator != nullptr && !record.lua_path.empty()) {
        // Set first: a registration that fails is not offered again.
        record.generator_registered = true;
        try {
            nextvesk_register_generator(record.name.c_str(), *id, record.lua_path.c_str());
        } catch (...) {
            // NextVesk's failure: the host is shown the base id all the same.
        }
    }
    *id = record.base_id;
}

namespace {

// "data/foo.dat" with "jp" gives "data/foo.jp.dat"; a path without an extension gets ".jp".
std::string language_variant(const std::string& path, const std::string& lang) {
    size_t separator = path.find_last_of("\\/");
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return path + "." + lang;
    return path.substr(0, dot) + "." + lang + path.substr(dot);
}

bool variant_exists(const std::string& path) {
    try {
        return names_regular_file(to_wide_fs(path));
    } catch (const std::exception&) {
        return false;  // a name the code page cannot hold, or a file-system error: no variant
    }
}

}  // namespace

void add_archive(const char* path) {
    // A character without an archive: the host's loader is not handed an empty path.
    if (path == nullptr || *path == '\0') return;
    host::game_add_archive(path);
    if (language.empty()) return;
    std::string variant = language_variant(path, language);
    if (variant_exists(variant)) host::game_add_archive(variant.c_str());
}

void add_appended_archives() {
    for (const std::string& archive : extra_archives) add_archive(archive.c_str());
}

void write_character_name(Character id, const std::string& name, const std::string& dat_path) {
    // Ids beyond the host's table are refused when added; this keeps the frame safe all the same.
    // A record without a name (the deck code gives every id below the count one) leaves the
    // host's entry as it was.
    if (name_table_start != 0 && id >= 0 && static_cast<uint32_t>(id) < sites::name_table_entries && !name.empty()) {
        uint8_t* entry = host::at<uint8_t>(name_table_start + sites::name_entry_size * static_cast<uint32_t>(id));
        // At most 15 bytes and a terminator: the host reads the entry as a string.
        size_t count = name.size() < sites::name_entry_size - 1 ? name.size() : sites::name_entry_size - 1;
        size_t i = 0;
        for (; i < count; ++i) {
            uint8_t encoded = static_cast<uint8_t>(static_cast<uint8_t>(name[i]) + 1);
            if (encoded == 0) break;
            entry[i] = encoded;
        }
        for (; i <= count; ++i) entry[i] = 0;
    }
    add_archive(dat_path.c_str());
}

void write_added_characters() {
    for (const auto& [id, record] : roster)
        if (id > static_cast<Character>(sites::last_host_id)) write_character_name(id, record.name, record.dat_path);
}

uint32_t get_p1_id() { return *host::at<const uint32_t>(sites::p1_character_id); }
uint32_t get_p2_id() { return *host::at<const uint32_t>(sites::p2_character_id); }

namespace {

// Entered from the id-to-fighter site with edi pointing to the id: esi := 0, eax := the id the
// host must use; the id in memory stays. The displaced compare then sets the flags on eax.
void base_id_body(hook::RegFrame* frame) noexcept {
    const uint32_t host_id = *host::at<const uint32_t>(frame->edi);
    try {
        int32_t id = static_cast<int32_t>(host_id);
        resolve_base_id(&id);
        frame->eax = static_cast<uint32_t>(id);
    } catch (...) {
        frame->eax = host_id <= sites::last_host_id ? host_id : 0;  // the fallback of an unknown id
    }
    frame->esi = 0;
}

void name_table_body(hook::RegFrame* frame) noexcept {
    const uint32_t esp = frame->host_esp();
    name_table_start = esp + sites::name_table_esp_offset;
    frame->esi = name_table_start;
    frame->eax = 0;
    *host::at<uint32_t>(esp + sites::name_entry_20_esp_offset) = 0;
    *host::at<uint32_t>(esp + sites::name_entry_21_esp_offset) = 0;
    try {
        write_added_characters();
        add_appended_archives();
    } catch (const std::exception& e) {
        std::printf("[error] character names: %s\n", e.what());
    } catch (...) {
        std::printf("[error] character names\n");
    }
}

struct RosterStubs {
    std::unique_ptr<hook::Stub> base_id = hook::jump_out(
        &base_id_body, [](x86::Assembler& a) { a.cmp(x86::eax, sites::last_host_id); }, sites::base_id_resume);
    std::unique_ptr<hook::Stub> name_table = hook::jump_out(&name_table_body, hook::nothing(), sites::name_table_resume);
};

// Built once; the host may reach them for as long as the library is loaded.
RosterStubs& roster_stubs() {
    static RosterStubs stubs;
    return stubs;
}

}  // namespace

void install_roster_patches() {
    roster_group.write_value(sites::startup_opcode, sites::startup_opcode_value);
    uint8_t count = roster_count();
    character_count = count;
    for (uint32_t site : sites::count_bytes) roster_group.write_value(site, count);
    const uint8_t nops[sites::nop_site_length] = {0x90, 0x90, 0x90};
    roster_group.write(sites::nop_site, nops, sites::nop_site_length);
    RosterStubs& stubs = roster_stubs();
    hook_stub(roster_group, sites::base_id_site, stubs.base_id, sites::base_id_site_length);
    hook_stub(roster_group, sites::name_table_site, stubs.name_table, sites::name_table_site_length);
}

}  // namespace vesk2
