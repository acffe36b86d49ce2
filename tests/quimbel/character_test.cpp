// The character as the host receives it: its layout, its object list, its forwarding slots, its
// release, and what a failure part-way leaves behind (nothing).
#include "quimbel_test_support.h"
#include "host/object_fields.h"
#include "quimbel/host_containers.h"

namespace {

using namespace quimbel_test;
namespace Z = host::zandu;
namespace L = host::layout;

class Character : public QuimbelHost {
protected:
    void SetUp() override {
        QuimbelHost::SetUp();
        attach(nullptr);
    }
    static std::vector<uint32_t> deque_values(uint32_t deque, uint32_t per_block) {
        std::vector<uint32_t> out;
        uint32_t map = field<uint32_t>(deque, 4), map_size = field<uint32_t>(deque, 8), offset = field<uint32_t>(deque, 12);
        for (uint32_t i = 0; i < field<uint32_t>(deque, 16); ++i) {
            uint32_t g = offset + i;
            out.push_back(field<uint16_t>(field<uint32_t>(map, 4 * ((g / per_block) % map_size)), 2 * (g % per_block)));
        }
        return out;
    }
    // Fills the deque of handles at `deque` (empty) in the host's layout, its first handle
    // `offset` elements into its map, blocks from the host's heap. Past the map's last block the
    // host's deque goes on in its first one.
    static void fill_handle_deque(uint32_t deque, const std::vector<uint32_t>& handles, uint32_t offset) {
        constexpr uint32_t kPerBlock = 4, kMapSize = 8;
        auto* map = static_cast<uint32_t*>(host::game_operator_new(4 * kMapSize));
        std::memset(map, 0, 4 * kMapSize);
        for (uint32_t i = 0; i < handles.size(); ++i) {
            uint32_t g = offset + i;
            uint32_t& block = map[(g / kPerBlock) % kMapSize];
            if (block == 0)
                block = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host::game_operator_new(4 * kPerBlock)));
            set_field<uint32_t>(block, 4 * (g % kPerBlock), handles[i]);
        }
        set_field<uint32_t>(deque, 4, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(map)));
        set_field<uint32_t>(deque, 8, kMapSize);
        set_field<uint32_t>(deque, 12, offset);
        set_field<uint32_t>(deque, 16, static_cast<uint32_t>(handles.size()));
    }
    size_t live_blocks_of(uint32_t size) {
        size_t n = 0;
        for (auto [address, s] : sim::fake_host().live_blocks) n += s == size;
        return n;
    }
};

TEST_F(Character, IsAPlayerLaidOutAsTheHostsWithItsConstructorValues) {
    sim::fake_host().new_block_fill = 0xAB;  // the host heap gives no zeroed memory
    sim::PlayerInit init;
    init.character_id = 22;
    init.player_index = 3;
    init.byte5 = 7;
    init.byte6 = 9;
    init.cards = {100, 101, 102, 103, 104, 105, 106};  // across two blocks of the record's deque
    uint32_t c = build(init);
    ASSERT_NE(c, 0u);
    const auto* v = quimbel::vesklib::vtables();
    auto u32 = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
    struct Field {
        uint32_t offset;
        uint32_t width;
        uint32_t value;
    } expected[] = {
        {0, 4, u32(quimbel::quimbel_vtable())},
        {L::sprite_ex, 4, u32(v->sprite_ex)}, {L::sprite_ex + 4, 4, 0},
        {L::sprite_358, 4, u32(v->sprite)}, {L::sprite_358 + 4, 4, 0},
        {L::sprite_3F0, 4, u32(v->sprite)}, {L::sprite_610, 4, u32(v->sprite)},
        {0x108, 4, 0}, {0x110, 4, 0xFFFFFFFF}, {0x11C, 4, 0x3F800000}, {0x120, 4, 0x3F800000},
        {0x154, 4, 0}, {L::self_168, 4, c}, {L::self_16C, 4, c}, {0x170, 4, 0}, {0x174, 4, 0}, {0x180, 4, 0},
        {0x18C, 1, 0xFF}, {0x190, 4, 0}, {0x196, 2, 0}, {0x198, 4, 0x3F800000}, {0x1AC, 1, 1}, {0x1B0, 4, 0},
        {0x34C, 4, 22}, {0x350, 1, 3}, {0x351, 1, 7}, {0x354, 4, 0}, {0x3EC, 4, 0},
        {0x71C, 4, 0}, {0x720, 1, 5}, {0x722, 2, 15}, {0x750, 4, 0}, {0x7CC, 1, 9},
        // Fields the constructor leaves to the host read zero, not what the heap held.
        {0x7D2, 2, 0}, {0x7F8, 2, 0}, {0x86C, 4, 0}, {0x88C, 4, 0}, {0x1C0, 4, 0}, {0x6A4, 4, 0},
    };
    for (const Field& f : expected) {
        uint32_t got = f.width == 4 ? field<uint32_t>(c, f.offset) : f.width == 2 ? field<uint16_t>(c, f.offset) : field<uint8_t>(c, f.offset);
        EXPECT_EQ(got, f.value) << "field +0x" << std::hex << f.offset;
    }
    // Heads linked to themselves: the child list (12-byte node) and the list at +0x714 (240).
    for (uint32_t head_at : {0x17Cu, 0x718u}) {
        uint32_t head = field<uint32_t>(c, head_at);
        EXPECT_EQ(field<uint32_t>(head, 0), head);
        EXPECT_EQ(field<uint32_t>(head, 4), head);
    }
    // Card map head: colour and nil bytes at +0x70 and +0x71.
    uint32_t card_head = field<uint32_t>(c, L::card_map + 4);
    EXPECT_EQ(field<uint16_t>(card_head, 0x70), 0x0101);
    // Both card deques are copies of the record's, in order.
    std::vector<uint32_t> cards(init.cards.begin(), init.cards.end());
    EXPECT_EQ(deque_values(c + L::card_deque_a, 8), cards);
    EXPECT_EQ(deque_values(c + L::card_deque_b, 8), cards);
    EXPECT_NE(field<uint32_t>(c + L::card_deque_a, 4), field<uint32_t>(c + L::card_deque_b, 4));
    // The id vector and the map are copies of the host's.
    uint32_t ids = field<uint32_t>(c, L::id_vector);
    ASSERT_EQ(field<uint32_t>(ids, 8) - field<uint32_t>(ids, 4), 8u);
    EXPECT_EQ(field<uint32_t>(field<uint32_t>(ids, 4), 0), sim::kHostIds[0]);
    EXPECT_EQ(field<uint32_t>(field<uint32_t>(ids, 4), 4), sim::kHostIds[1]);
    EXPECT_NE(field<uint32_t>(ids, 4), field<uint32_t>(Z::kHostIdVector, 4));
    uint32_t map = field<uint32_t>(c, L::id_map);
    EXPECT_EQ(field<uint32_t>(map, 8), 3u);
    uint32_t head = field<uint32_t>(map, 4);
    EXPECT_EQ(field<uint16_t>(head, 20), 0x0101);
    EXPECT_EQ(field<uint32_t>(field<uint32_t>(head, 0), 12), sim::kHostMapKeys[0]);  // leftmost
    EXPECT_EQ(field<uint32_t>(field<uint32_t>(head, 8), 12), sim::kHostMapKeys[2]);  // rightmost
    uint32_t root = field<uint32_t>(head, 4);
    EXPECT_EQ(field<uint32_t>(root, 12), sim::kHostMapKeys[1]);
    EXPECT_EQ(field<uint32_t>(root, 4), head);                                        // the root's parent
    EXPECT_EQ(field<uint32_t>(field<uint32_t>(root, 0), 4), root);                    // its children's
    EXPECT_EQ(field<uint32_t>(field<uint32_t>(root, 8), 4), root);
    // The handle table: 1,600 zero bytes.
    uint32_t table = field<uint32_t>(c, L::handle_table);
    for (uint32_t i = 0; i < 1600; i += 4) ASSERT_EQ(field<uint32_t>(table, i), 0u) << i;
}

TEST_F(Character, ARecordWithItsLastFieldSetTakesItAndClearsTheByteAt7CC) {
    sim::PlayerInit init;
    init.byte6 = 9;
    init.dword28 = 0x1234;
    uint32_t c = build(init);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(field<uint32_t>(c, 0x750), 0x1234u);
    EXPECT_EQ(field<uint8_t>(c, 0x7CC), 0u);
}

TEST_F(Character, OwnsOneObjectListThatPointsBackAtIt) {
    uint32_t c = build();
    ASSERT_NE(c, 0u);
    uint32_t list = object_list(c);
    const auto* v = quimbel::vesklib::vtables();
    auto u32 = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
    EXPECT_EQ(field<uint32_t>(list, 0), u32(quimbel::quimbel_object_list_vtable()));
    EXPECT_EQ(field<uint32_t>(list, 4), u32(v->object_list_secondary));
    EXPECT_EQ(field<uint32_t>(list, 8), u32(v->handle_manager));
    EXPECT_EQ(field<uint32_t>(list, 60), u32(v->critical_section));
    EXPECT_EQ(field<int32_t>(list, 68), -1);  // the section's lock count: initialised
    EXPECT_EQ(field<uint32_t>(list, 100), c);
    for (uint32_t head_at : {48u, 92u}) EXPECT_EQ(field<uint32_t>(field<uint32_t>(list, head_at), 0), field<uint32_t>(list, head_at));
    // Zandu's own list was built and released again: Quimbel's is the only one alive.
    EXPECT_EQ(live_blocks_of(104), 1u);
}

TEST_F(Character, AnyAllocationFailingPartWayGivesNullAndLeavesNothingBehind) {
    sim::PlayerInit init;
    init.cards = {1, 2, 3};
    uint32_t record = sim::make_player_init_record(init);
    auto build_now = [&] {
        return quimbel::build_character(reinterpret_cast<const void*>(static_cast<uintptr_t>(record)));
    };
    size_t before = sim::fake_host().calls.size();
    void* whole = build_now();
    ASSERT_NE(whole, nullptr);
    size_t allocations = 0;
    for (size_t i = before; i < sim::fake_host().calls.size(); ++i) allocations += sim::fake_host().calls[i].routine == "game_operator_new";
    characters_.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(whole)));
    size_t live = sim::fake_host().live_blocks.size();
    // The last allocation is Quimbel's object list: a character without it is torn down too.
    // The last six are the two object lists with their two heads each; a failure before them cuts
    // the player's constructor short, and such a player has taken nothing from the host's registry.
    const size_t lists_allocations = 6;
    for (size_t n = 0; n < allocations; ++n) {
        sim::fake_host().allocations_before_failure = static_cast<int>(n);
        size_t calls_before = sim::fake_host().calls.size();
        EXPECT_EQ(build_now(), nullptr) << "allocation " << n << " failing";
        EXPECT_EQ(sim::fake_host().live_blocks.size(), live) << "allocation " << n << " failing";
        size_t registry = 0;
        for (size_t i = calls_before; i < sim::fake_host().calls.size(); ++i)
            registry += sim::fake_host().calls[i].routine.rfind("release_", 0) == 0;
        if (n + lists_allocations < allocations) {
            EXPECT_EQ(registry, 0u) << "allocation " << n << " failing";
        }
    }
    sim::fake_host().allocations_before_failure = -1;
    EXPECT_EQ(quimbel::build_character(nullptr), nullptr);
    sim::free_player_init_record(record);
}

TEST_F(Character, ReleaseThroughSlot0GivesBackEverythingAndTheIdsAddedBeyondTheHosts) {
    uint32_t c = build();
    ASSERT_NE(c, 0u);
    // The host added a third id to the player's vector and took a handle.
    uint32_t ids = field<uint32_t>(c, L::id_vector);
    auto* grown = static_cast<uint32_t*>(host::game_operator_new(12));
    grown[0] = sim::kHostIds[0];
    grown[1] = sim::kHostIds[1];
    grown[2] = 0x33;
    host::game_operator_delete(reinterpret_cast<void*>(static_cast<uintptr_t>(field<uint32_t>(ids, 4))));
    set_field<uint32_t>(ids, 4, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(grown)));
    set_field<uint32_t>(ids, 8, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(grown + 3)));
    set_field<uint32_t>(ids, 12, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(grown + 3)));
    set_field<uint32_t>(c, L::handle_354, 0x77);
    uint32_t table = field<uint32_t>(c, L::handle_table);
    set_field<uint32_t>(table, 4 * 255, 0x99);
    // Handles the host took into both deques, across their blocks; the first deque runs past the
    // end of its map into its first block.
    fill_handle_deque(c + L::handle_deque, {0x41, 0x42, 0x43, 0x44, 0x45}, 30);
    fill_handle_deque(c + L::card_handles, {0x51, 0x52}, 3);
    sim::fake_host().calls.clear();

    sim::SiteResult r = call_slot(c, 0, {1});
    characters_.clear();
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.esp, r.entry_esp + 8);  // the flag removed
    EXPECT_EQ(r.regs.eax, c);
    // Releases in their order; the 256 table entries stand as one mark.
    constexpr uint32_t kTable = 0xEEEEEEEE;
    std::vector<uint32_t> released;
    for (const auto& call : sim::fake_host().calls) {
        if (call.routine == "release_handle") {
            EXPECT_EQ(call.self, Z::kHandleRegistry);
            released.push_back(call.args[0]);
        } else if (call.routine == "release_table_entry" && (released.empty() || released.back() != kTable)) {
            released.push_back(kTable);
        }
    }
    // The handle at +0x3EC was never set: the host's registry is given its zero all the same.
    EXPECT_EQ(released, (std::vector<uint32_t>{0x33, 0x41, 0x42, 0x43, 0x44, 0x45, 0x77, kTable, 0x51, 0x52, 0}));
    auto entries = sim::fake_host().calls_to("release_table_entry");
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries[0].self, Z::kHandleTable);
    EXPECT_EQ(entries[255].args[0], 0x99u);
    EXPECT_EQ(sim::fake_host().live_blocks.size(), baseline_blocks_);
}

// The host links objects into each other's child lists; a player going away must leave its
// parent's list consistent and must not leave its children pointing at freed memory.
TEST_F(Character, ReleaseLeavesItsParentsChildListAndOrphansItsChildren) {
    uint32_t parent = build();
    uint32_t player = build();
    ASSERT_NE(parent, 0u);
    ASSERT_NE(player, 0u);
    // Appends `child` to `owner`'s child list as the host does: a node {next, previous, value}
    // before the head.
    auto append_child = [](uint32_t owner, uint32_t child) {
        auto* list = reinterpret_cast<quimbel::hostlib::List*>(static_cast<uintptr_t>(owner + L::child_list));
        auto* node = static_cast<quimbel::hostlib::ListNode*>(host::game_operator_new(quimbel::hostlib::kListNodeValue + 4));
        node->next = list->head;
        node->previous = list->head->previous;
        host::write_field<uint32_t>(node, quimbel::hostlib::kListNodeValue, child);
        list->head->previous->next = node;
        list->head->previous = node;
        ++list->size;
        set_field<uint32_t>(child, L::parent, owner);
    };
    // The player sits between two siblings in its parent's list and has one child of its own.
    std::vector<uint8_t> sibling_a(0x200), sibling_b(0x200), child(0x200);
    auto address = [](std::vector<uint8_t>& o) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o.data())); };
    append_child(parent, address(sibling_a));
    append_child(parent, player);
    append_child(parent, address(sibling_b));
    append_child(player, address(child));

    release(player);
    EXPECT_EQ(field<uint32_t>(address(child), L::parent), 0u);
    const auto* siblings = reinterpret_cast<const quimbel::hostlib::List*>(static_cast<uintptr_t>(parent + L::child_list));
    EXPECT_EQ(siblings->size, 2u);
    auto value = [](const quimbel::hostlib::ListNode* n) { return host::read_field<uint32_t>(n, quimbel::hostlib::kListNodeValue); };
    std::vector<uint32_t> forward, backward;
    for (const quimbel::hostlib::ListNode* n = siblings->head->next; n != siblings->head && forward.size() < 4; n = n->next)
        forward.push_back(value(n));
    for (const quimbel::hostlib::ListNode* n = siblings->head->previous; n != siblings->head && backward.size() < 4; n = n->previous)
        backward.push_back(value(n));
    EXPECT_EQ(forward, (std::vector<uint32_t>{address(sibling_a), address(sibling_b)}));
    EXPECT_EQ(backward, (std::vector<uint32_t>{address(sibling_b), address(sibling_a)}));

    // The parent's release takes the siblings' nodes with it and clears their parent.
    release(parent);
    EXPECT_EQ(field<uint32_t>(address(sibling_a), L::parent), 0u);
    EXPECT_EQ(field<uint32_t>(address(sibling_b), L::parent), 0u);
    EXPECT_EQ(sim::fake_host().live_blocks.size(), baseline_blocks_);
}

TEST_F(Character, Slot0WithoutBit0DestroysThePlayerAndLeavesItsBlockToTheCaller) {
    uint32_t c = build();
    ASSERT_NE(c, 0u);
    sim::SiteResult r = call_slot(c, 0, {2});
    characters_.clear();
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, c);
    EXPECT_EQ(live_blocks_of(104), 0u);  // the object list went with the player
    EXPECT_EQ(live_blocks_of(2232), 1u);
    host::game_operator_delete(reinterpret_cast<void*>(static_cast<uintptr_t>(c)));
}

TEST_F(Character, SlotsItDoesNotOverrideReachTheHostsZanduEntries) {
    uint32_t c = build();
    ASSERT_NE(c, 0u);
    for (uint32_t slot : {1u, 2u, 5u, 9u, 11u, 13u, 14u, 16u, 18u, 19u, 21u}) {
        sim::fake_host().calls.clear();
        sim::SiteResult r = call_slot(c, slot);
        ASSERT_TRUE(r.reached) << slot << ": " << r.describe();
        auto calls = sim::fake_host().calls_to("zandu_host_slot");
        ASSERT_EQ(calls.size(), 1u) << slot;
        EXPECT_EQ(calls[0].args[0], slot);
        EXPECT_EQ(calls[0].self, c);
    }
    // The host cell is read at each call: another module's swap is followed.
    uint32_t cell = Z::player_slot_cell(13);
    uint32_t old = *host::at<uint32_t>(cell);
    DWORD protection;
    VirtualProtect(host::at(cell), 4, PAGE_READWRITE, &protection);
    *host::at<uint32_t>(cell) = *host::at<uint32_t>(Z::player_slot_cell(14));
    sim::fake_host().calls.clear();
    ASSERT_TRUE(call_slot(c, 13).reached);
    EXPECT_EQ(sim::fake_host().calls_to("zandu_host_slot").at(0).args[0], 14u);
    *host::at<uint32_t>(cell) = old;
    // So is the cell behind each overridden slot (those without stack arguments here).
    for (uint32_t slot : {10u, 15u, 17u, 20u, 22u, 23u}) {
        SCOPED_TRACE(slot);
        uint32_t overridden = Z::player_slot_cell(slot);
        uint32_t host_entry = *host::at<uint32_t>(overridden);
        ASSERT_TRUE(call_slot(c, slot).reached);
        VirtualProtect(host::at(overridden), 4, PAGE_READWRITE, &protection);
        *host::at<uint32_t>(overridden) = *host::at<uint32_t>(Z::player_slot_cell(14));
        sim::fake_host().calls.clear();
        ASSERT_TRUE(call_slot(c, slot).reached);
        *host::at<uint32_t>(overridden) = host_entry;
        auto swapped = sim::fake_host().calls_to("zandu_host_slot");
        ASSERT_EQ(swapped.size(), 1u);
        EXPECT_EQ(swapped[0].args[0], 14u);
        EXPECT_EQ(swapped[0].self, c);
    }
    // The object list's other slots go to the host's fixed addresses; the sprites through its cells.
    uint32_t list = object_list(c);
    for (uint32_t slot : {2u, 3u, 5u, 9u}) {
        sim::fake_host().calls.clear();
        ASSERT_TRUE(call_slot(list, slot).reached);
        EXPECT_EQ(sim::fake_host().calls_to("zandu_host_slot").at(0).args[0], 100 + slot);
    }
    sim::fake_host().calls.clear();
    ASSERT_TRUE(call_slot(c + L::sprite_358, 3).reached);
    ASSERT_TRUE(call_slot(c + L::sprite_ex, 2).reached);
    auto sprite_calls = sim::fake_host().calls_to("zandu_host_slot");
    ASSERT_EQ(sprite_calls.size(), 2u);
    EXPECT_EQ(sprite_calls[0].args[0], 203u);
    EXPECT_EQ(sprite_calls[1].args[0], 302u);
}

TEST_F(Character, TheHandleManagersSlot0DeletesTheObjectsItHolds) {
    uint32_t c = build();
    ASSERT_NE(c, 0u);
    uint32_t list = object_list(c);
    // An object the manager holds: another list, whose slot 0 frees its 104 bytes.
    void* held = quimbel::vesklib::new_object_list(reinterpret_cast<void*>(static_cast<uintptr_t>(c)),
                                                   quimbel::quimbel_object_list_vtable());
    auto* storage = static_cast<uint32_t*>(host::game_operator_new(4));
    storage[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(held));
    uint32_t begin = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(storage));
    set_field<uint32_t>(list, 16, begin);
    set_field<uint32_t>(list, 20, begin + 4);
    set_field<uint32_t>(list, 24, begin + 4);
    ASSERT_EQ(live_blocks_of(104), 2u);
    sim::SiteResult r = call_slot(list + 8, 0, {0});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.esp, r.entry_esp + 8);
    EXPECT_EQ(live_blocks_of(104), 1u);  // the held object went; the list itself stays
    EXPECT_EQ(field<uint32_t>(list, 16), 0u);
    EXPECT_EQ(field<uint32_t>(list, 48), 0u);  // its list's head node released
}

TEST_F(Character, TheListsSecondaryVtableDeletesTheWholeList) {
    uint32_t c = build();
    ASSERT_NE(c, 0u);
    uint32_t list = object_list(c);
    sim::SiteResult r = call_slot(list + 4, 0, {1});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(live_blocks_of(104), 0u);
    set_field<uint32_t>(c, L::object_list, 0);  // the host dropped it; the character goes without
}

// The sprites, and the list's critical section, whose slot 0 the host may call on its own copy.
TEST_F(Character, ASpriteGoesBackToTheHostThroughSlot0OnlyWithBit0) {
    uint32_t c = build();
    ASSERT_NE(c, 0u);
    struct Sprite {
        uint32_t at, size;
    } sprites[] = {{c + L::sprite_358, 148}, {c + L::sprite_ex, 232}, {object_list(c) + L::list::critical_section, 28}};
    for (const Sprite& s : sprites) {
        for (uint32_t flags : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << std::hex << s.at - c << " flags " << flags);
            void* block = host::game_operator_new(s.size);
            std::memset(block, 0, s.size);
            uint32_t sprite = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
            set_field<uint32_t>(sprite, 0, field<uint32_t>(s.at, 0));
            size_t before = sim::fake_host().live_blocks.size();
            sim::SiteResult r = call_slot(sprite, 0, {flags});
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(r.regs.esp, r.entry_esp + 8);
            EXPECT_EQ(sim::fake_host().live_blocks.size(), flags ? before - 1 : before);
            if (flags == 0) host::game_operator_delete(block);
        }
    }
}

}  // namespace
