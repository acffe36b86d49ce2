/*
 * Builds, copies and frees containers in the host's own layout with the host's allocator.
 * host_alloc throws std::bad_alloc on a null block, so the constructions that use it unwind, and
 * host_free ignores null. Copies build fresh storage instead of sharing blocks with the source.
 * Destroy functions reset their fields to empty, so a destroyed container reads as empty
 * afterwards. Maps copy recursively, with the new head node standing in for every nil child.
 */
#include "quimbel/host_containers.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "host/routines.h"

namespace quimbel::hostlib {

void* host_alloc(uint32_t size) {
    void* block = host::game_operator_new(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* host_alloc_zeroed(uint32_t size) {
    void* block = host_alloc(size);
    // Zeroing lets callers rely on unset links, flags and values being 0.
    std::memset(block, 0, size);
    return block;
}

void host_free(void* block) {
    if (block != nullptr) host::game_operator_delete(block);
}

// The head is a sentinel linked to itself, so an empty list needs no special case; node_size lets
// callers size it to hold a value.
void list_construct(List* list, uint32_t node_size) {
    auto* head = static_cast<ListNode*>(host_alloc_zeroed(node_size));
    head->next = head;
    head->previous = head;
    list->head = head;
    list->size = 0;
}

void list_destroy(List* list) {
    ListNode* head = list->head;
    if (head == nullptr) return;
    // The walk stops on returning to the head, and `next` is saved before each node is freed.
    for (ListNode* n = head->next; n != head;) {
        ListNode* next = n->next;
        host_free(n);
        n = next;
    }
    host_free(head);
    list->head = nullptr;
    list->size = 0;
}

void vector_copy(Vector* to, const Vector& from) {
    uint32_t n = from.count();
    // 4 × n must fit in 32 bits: 0x40000000 elements would need 2^32 bytes, which wraps to 0.
    if (n > 0x3FFFFFFF) throw std::length_error("VeskLib: Vector<T> too long.");
    // Fields are emptied before allocating, so a throw leaves an empty vector.
    to->begin = to->end = to->capacity = nullptr;
    if (n == 0) return;
    to->begin = static_cast<uint32_t*>(host_alloc(4 * n));
    std::memcpy(to->begin, from.begin, 4 * n);
    to->end = to->capacity = to->begin + n;
}

void vector_destroy(Vector* vector) {
    host_free(vector->begin);
    vector->begin = vector->end = vector->capacity = nullptr;
}

uint32_t deque_element(const Deque& deque, DequeShape shape, uint32_t index) {
    // With kCardDeque (8 per block, 2 bytes each), offset 6 and index 3 give global 9, block 1,
    // slot 1, bytes 2..3; the modulo wraps around the map.
    uint32_t global = deque.offset + index;
    const auto* block = static_cast<const uint8_t*>(deque.map[(global / shape.per_block) % deque.map_size]);
    uint32_t value = 0;
    // Only element_size bytes are copied into the low bytes of value; the rest stays 0.
    std::memcpy(&value, block + (global % shape.per_block) * shape.element_size, shape.element_size);
    return value;
}

void deque_copy(Deque* to, const Deque& from, DequeShape shape) {
    to->map = nullptr;
    to->map_size = to->offset = to->size = 0;
    uint32_t n = from.size;
    if (n == 0) return;
    if (n > 0x7FFFFFFF / shape.element_size) throw std::length_error("deque<T> too long");
    // Blocks are rounded up and the map doubles from 8: 70 elements at 8 per block need 9 blocks,
    // so the map has 16 entries.
    uint32_t blocks = (n + shape.per_block - 1) / shape.per_block;
    uint32_t map_size = 8;
    while (map_size < blocks) map_size *= 2;
    to->map = static_cast<void**>(host_alloc_zeroed(4 * map_size));
    to->map_size = map_size;
    // The copy starts at offset 0, so elements are packed from block 0 and unused map entries stay
    // null.
    for (uint32_t b = 0; b < blocks; ++b) to->map[b] = host_alloc_zeroed(shape.per_block * shape.element_size);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t value = deque_element(from, shape, i);
        std::memcpy(static_cast<uint8_t*>(to->map[i / shape.per_block]) + (i % shape.per_block) * shape.element_size, &value,
                    shape.element_size);
        to->size = i + 1;
    }
}

void deque_destroy(Deque* deque) {
    if (deque->map != nullptr) {
        // Unused map entries are null from the zeroed allocation, and host_free skips them.
        for (uint32_t b = 0; b < deque->map_size; ++b) host_free(deque->map[b]);
        host_free(deque->map);
    }
    deque->map = nullptr;
    deque->map_size = deque->offset = deque->size = 0;
}

namespace {

// The colour byte lies at colour_offset, and the nil byte directly follows it.
uint8_t* flags(TreeNode* node, TreeShape shape) { return reinterpret_cast<uint8_t*>(node) + shape.colour_offset; }
bool is_nil(TreeNode* node, TreeShape shape) { return flags(node, shape)[1] != 0; }

TreeNode* new_head(TreeShape shape) {
    auto* head = static_cast<TreeNode*>(host_alloc_zeroed(shape.node_size));
    // The head's parent is the root, and left and right are the leftmost and rightmost nodes; in
    // an empty tree all three point to the head.
    head->left = head->parent = head->right = head;
    flags(head, shape)[0] = 1;  // black
    flags(head, shape)[1] = 1;  // nil
    return head;
}

// Copies the subtree under `node` into *link, below `parent`; nil children become the new head.
// Each copy is linked in before its children are copied, so a failure leaves a tree map_destroy frees.
void copy_subtree(TreeNode* node, TreeNode* parent, TreeNode** link, TreeNode* head, TreeShape shape, uint32_t& count) {
    if (is_nil(node, shape)) {
        *link = head;
        return;
    }
    auto* copy = static_cast<TreeNode*>(host_alloc(shape.node_size));
    // The copy takes the colour and value bytes verbatim; its links are set just after.
    std::memcpy(copy, node, shape.node_size);
    copy->parent = parent;
    copy->left = copy->right = head;
    *link = copy;
    ++count;
    copy_subtree(node->left, copy, &copy->left, head, shape, count);
    copy_subtree(node->right, copy, &copy->right, head, shape, count);
}

void erase_subtree(TreeNode* node, TreeShape shape) {
    // Right subtrees recurse, left ones loop, so recursion depth follows right-hand paths only.
    while (!is_nil(node, shape)) {
        erase_subtree(node->right, shape);
        TreeNode* left = node->left;
        host_free(node);
        node = left;
    }
}

}  // namespace

void map_construct(Map* map, TreeShape shape) {
    map->head = new_head(shape);
    map->size = 0;
}

void map_copy(Map* to, const Map& from, TreeShape shape) {
    map_construct(to, shape);
    TreeNode* head = to->head;
    uint32_t count = 0;
    try {
        // The root hangs from head->parent; an empty source has its head there and yields an empty
        // copy.
        copy_subtree(from.head->parent, head, &head->parent, head, shape, count);
    } catch (...) {
        map_destroy(to, shape);
        throw;
    }
    to->size = count;
    if (head->parent != head) {
        TreeNode* n = head->parent;
        while (!is_nil(n->left, shape)) n = n->left;
        head->left = n;
        n = head->parent;
        while (!is_nil(n->right, shape)) n = n->right;
        head->right = n;
    }
}

void map_destroy(Map* map, TreeShape shape) {
    // A null head means the map is already destroyed, so a repeated call does nothing.
    if (map->head == nullptr) return;
    erase_subtree(map->head->parent, shape);
    host_free(map->head);
    map->head = nullptr;
    map->size = 0;
}

}  // namespace quimbel::hostlib
