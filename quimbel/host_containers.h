#pragma once
// The host's standard-library containers as its objects hold them, built and released with the
// host's allocator so that the host can take over or free what the module builds. Each container
// starts with one leading word (the host's allocator word, always 0 here), then its fields.
#include <cstdint>

namespace quimbel::hostlib {

// game_operator_new; a null answer throws std::bad_alloc (the construction it serves unwinds).
void* host_alloc(uint32_t size);
void* host_alloc_zeroed(uint32_t size);
void host_free(void* block);

// list: nodes {next, previous, value}; a head node allocated at construction, linked to itself.
struct ListNode {
    ListNode* next;
    ListNode* previous;
};
// Where a node's value starts: right after its two links.
inline constexpr uint32_t kListNodeValue = sizeof(ListNode);
struct List {
    uint32_t lead;
    ListNode* head;
    uint32_t size;
};
void list_construct(List* list, uint32_t node_size);
void list_destroy(List* list);

// vector of 32-bit values.
struct Vector {
    uint32_t lead;
    uint32_t* begin;
    uint32_t* end;
    uint32_t* capacity;
    uint32_t count() const { return begin ? static_cast<uint32_t>(end - begin) : 0; }
};
void vector_copy(Vector* to, const Vector& from);
void vector_destroy(Vector* vector);

// deque: a map of blocks, each holding a fixed number of elements.
struct Deque {
    uint32_t lead;
    void** map;
    uint32_t map_size;
    uint32_t offset;  // element number of the first element
    uint32_t size;
};
struct DequeShape {
    uint32_t element_size;
    uint32_t per_block;
};
inline constexpr DequeShape kCardDeque{2, 8};
inline constexpr DequeShape kHandleDeque{4, 4};
uint32_t deque_element(const Deque& deque, DequeShape shape, uint32_t index);
void deque_copy(Deque* to, const Deque& from, DequeShape shape);
void deque_destroy(Deque* deque);

// map: a red-black tree whose head node has its colour and nil bytes set; value bytes are plain data.
struct TreeNode {
    TreeNode* left;
    TreeNode* parent;
    TreeNode* right;
};
struct TreeShape {
    uint32_t node_size;
    uint32_t colour_offset;  // the nil byte follows it
};
// The card block's map: 116-byte nodes, colour and nil at +0x70 and +0x71.
inline constexpr TreeShape kCardMap{116, 0x70};
// The host map every player copies: nodes {left, parent, right, u32 key, u32 value, colour, nil}.
inline constexpr TreeShape kIdMap{24, 20};
struct Map {
    uint32_t lead;
    TreeNode* head;
    uint32_t size;
};
void map_construct(Map* map, TreeShape shape);
void map_copy(Map* to, const Map& from, TreeShape shape);
void map_destroy(Map* map, TreeShape shape);

}  // namespace quimbel::hostlib
