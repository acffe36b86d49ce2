#pragma once
// Builds fragment files for tests, independently of the module's reader: fragments are assembled
// with asmjit, and branches to host code are written with the DE AD BE EF placeholder and a
// relocation, as the file carries them.
#include <asmjit/x86.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/quimbel_patch_sites.h"

namespace quimbel_test {

struct TestFragment {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint32_t, uint32_t>> relocations;  // offset, host target
};

// Assembles a fragment. `host_branch` emits a call (0xE8), jump (0xE9) or conditional jump
// (0x0F 0x8x) to a host address as a placeholder plus relocation.
class FragmentAssembler {
public:
    using Emit = std::function<void(asmjit::x86::Assembler&, FragmentAssembler&)>;

    static TestFragment build(const Emit& emit) {
        FragmentAssembler f;
        asmjit::CodeHolder code;
        code.init(asmjit::Environment(asmjit::Arch::kX86));
        asmjit::x86::Assembler a(&code);
        f.a_ = &a;
        emit(a, f);
        code.flatten();
        TestFragment out;
        out.bytes.resize(code.codeSize());
        code.copyFlattenedData(out.bytes.data(), out.bytes.size());
        out.relocations = f.relocations_;
        return out;
    }

    void call(uint32_t target) { branch({0xE8}, target); }
    void jmp(uint32_t target) { branch({0xE9}, target); }
    void jcc(uint8_t condition, uint32_t target) { branch({0x0F, static_cast<uint8_t>(0x80 | condition)}, target); }

private:
    void branch(std::vector<uint8_t> opcode, uint32_t target) {
        for (uint8_t b : opcode) a_->db(b);
        relocations_.push_back({static_cast<uint32_t>(a_->offset()), target});
        a_->dd(0xEFBEADDE);
    }
    asmjit::x86::Assembler* a_ = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> relocations_;
};

// A complete file: every site uses fragment 0 (an empty fragment, the site's bytes dropped)
// unless assigned another.
class FragmentFileBuilder {
public:
    FragmentFileBuilder() { fragments.push_back({}); }

    uint32_t add(TestFragment f) {
        fragments.push_back(std::move(f));
        return static_cast<uint32_t>(fragments.size() - 1);
    }
    void assign(uint32_t site_address, uint32_t fragment) { assigned[site_address] = fragment; }

    std::vector<TestFragment> fragments;
    std::map<uint32_t, uint32_t> assigned;

    std::string bytes() const {
        std::string out("QMBLFRAG", 8);
        put(out, 1);
        put(out, static_cast<uint32_t>(fragments.size()));
        for (const auto& f : fragments) {
            put(out, static_cast<uint32_t>(f.bytes.size()));
            put(out, static_cast<uint32_t>(f.relocations.size()));
            out.append(f.bytes.begin(), f.bytes.end());
            for (auto [offset, target] : f.relocations) {
                put(out, offset);
                put(out, target);
            }
        }
        const auto& sites = host::zandu::kAllSites;
        put(out, static_cast<uint32_t>(sites.size()));
        // Last site first: the reader matches sites by address, not by position.
        for (auto it = sites.rbegin(); it != sites.rend(); ++it) {
            put(out, it->address);
            put(out, it->length);
            auto a = assigned.find(it->address);
            put(out, a == assigned.end() ? 0 : a->second);
        }
        return out;
    }

    static void put(std::string& out, uint32_t v) {
        char b[4];
        std::memcpy(b, &v, 4);
        out.append(b, 4);
    }
};

}  // namespace quimbel_test
