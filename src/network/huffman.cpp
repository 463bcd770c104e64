// Both sides grow the same tree by counting each byte after it has been coded, so every step here, down to which of
// two equal nodes moves, is part of the protocol.
#include "network/huffman.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr int HUFF_NYT = 256;  // the escape leaf, which stands for every byte that is not yet in the tree
constexpr int HUFF_INTERNAL = 257;
constexpr size_t POOL_SIZE = 768;

constexpr int COUNT_BYTES = 2;  // the expanded length leads, high byte first
constexpr int MAX_COUNT = 0xffff;
using workArea_t = std::array<uint8_t, MAX_COUNT + 1>;

struct huffNode_t;

// Shared by all nodes of one weight.
struct leaderSlot_t {
    huffNode_t* node;  // the last of them in the weight list
    leaderSlot_t* nextFree;
};

struct huffNode_t {
    huffNode_t* left;
    huffNode_t* right;
    huffNode_t* parent;
    huffNode_t* next;  // the weight list, which ascends from the escape leaf
    huffNode_t* prev;
    leaderSlot_t* leader;
    int weight;
    int symbol;
};

struct huff_t {
    std::array<huffNode_t, POOL_SIZE> nodes = {{{.symbol = HUFF_NYT}}};
    std::array<leaderSlot_t, POOL_SIZE> slots = {};
    size_t nodesUsed = 1;
    size_t slotsUsed = 0;
    leaderSlot_t* freeSlots = nullptr;
    huffNode_t* escape = nodes.data();
    huffNode_t* root = nodes.data();
    std::array<huffNode_t*, HUFF_NYT> leafOf = {};
};

// The position runs on behind the bytes, where bits read as 0 and are not written.
struct bitCursor_t {
    std::span<uint8_t> bytes;
    size_t position = 0;
};

void Huff_PutBit(bitCursor_t& out, bool bit) {
    const size_t at = out.position++;
    if (at / 8 < out.bytes.size()) out.bytes[at / 8] |= static_cast<uint8_t>(bit << at % 8);
}

bool Huff_GetBit(bitCursor_t& in) {
    const size_t at = in.position++;
    return at / 8 < in.bytes.size() && (in.bytes[at / 8] >> at % 8 & 1) != 0;
}

bool HasWeightOf(const huffNode_t* neighbour, const huffNode_t& node) {
    return neighbour && neighbour->weight == node.weight;
}

// The node is the first of its weight: it follows the leader of those behind it, or leads.
void JoinBlock(huff_t& huff, huffNode_t& node) {
    if (HasWeightOf(node.next, node)) {
        node.leader = node.next->leader;
        return;
    }
    node.leader =
        huff.freeSlots ? std::exchange(huff.freeSlots, huff.freeSlots->nextFree) : &huff.slots[huff.slotsUsed++];
    node.leader->node = &node;
}

// The node is the last of its weight.
void LeaveBlock(huff_t& huff, huffNode_t& node) {
    if (HasWeightOf(node.prev, node))
        node.leader->node = node.prev;
    else
        node.leader->nextFree = std::exchange(huff.freeSlots, node.leader);
}

huffNode_t*& LinkTo(huff_t& huff, const huffNode_t& node) {
    if (!node.parent) return huff.root;
    return node.parent->left == &node ? node.parent->left : node.parent->right;
}

// The second link is looked up after the first has changed: a leader that is the left sibling keeps its place.
void SwapInTree(huff_t& huff, huffNode_t& leader, huffNode_t& node) {
    LinkTo(huff, leader) = &node;
    LinkTo(huff, node) = &leader;
    std::swap(leader.parent, node.parent);
}

void Huff_SwapNodes(huffNode_t& a, huffNode_t& b) {
    std::swap(a.next, b.next);
    std::swap(a.prev, b.prev);
    if (a.next == &a) a.next = &b;
    if (b.next == &b) b.next = &a;

    for (huffNode_t* node : {&a, &b})
        if (node->next) node->next->prev = node;
    for (huffNode_t* node : {&a, &b})
        if (node->prev) node->prev->next = node;
}

void Huff_Increment(huff_t& huff, huffNode_t& node) {
    if (HasWeightOf(node.next, node)) {
        huffNode_t& leader = *node.leader->node;
        if (&leader != node.parent) SwapInTree(huff, leader, node);
        Huff_SwapNodes(leader, node);
    }

    LeaveBlock(huff, node);
    ++node.weight;
    JoinBlock(huff, node);
    if (!node.parent) return;

    Huff_Increment(huff, *node.parent);
    if (node.prev == node.parent) {
        Huff_SwapNodes(node, *node.parent);
        if (node.leader->node == &node) node.leader->node = node.parent;
    }
}

// A node of weight 1, right behind the escape leaf in the weight list.
huffNode_t& AddNode(huff_t& huff, int symbol) {
    huffNode_t& node = huff.nodes[huff.nodesUsed++];
    node = {.next = huff.escape->next, .prev = huff.escape, .weight = 1, .symbol = symbol};
    if (node.next) node.next->prev = &node;
    huff.escape->next = &node;
    JoinBlock(huff, node);
    return node;
}

void Huff_AddRef(huff_t& huff, uint8_t byte) {
    if (huff.leafOf[byte]) return Huff_Increment(huff, *huff.leafOf[byte]);

    huffNode_t& fork = AddNode(huff, HUFF_INTERNAL);
    huffNode_t& leaf = AddNode(huff, byte);
    huff.leafOf[byte] = &leaf;

    LinkTo(huff, *huff.escape) = &fork;
    fork.parent = huff.escape->parent;
    fork.left = huff.escape;
    fork.right = &leaf;
    huff.escape->parent = leaf.parent = &fork;

    if (fork.parent) Huff_Increment(huff, *fork.parent);
}

void Huff_SendPathBits(const huffNode_t& node, bitCursor_t& out) {
    if (!node.parent) return;
    Huff_SendPathBits(*node.parent, out);
    Huff_PutBit(out, node.parent->right == &node);
}

void Huff_TransmitSymbol(const huff_t& huff, uint8_t byte, bitCursor_t& out) {
    if (huff.leafOf[byte]) return Huff_SendPathBits(*huff.leafOf[byte], out);

    Huff_SendPathBits(*huff.escape, out);
    for (int bit = 7; bit >= 0; --bit) Huff_PutBit(out, (byte >> bit & 1) != 0);
}

uint8_t Huff_ReceiveSymbol(const huff_t& huff, bitCursor_t& in) {
    const huffNode_t* node = huff.root;
    while (node->symbol == HUFF_INTERNAL) node = Huff_GetBit(in) ? node->right : node->left;
    if (node->symbol != HUFF_NYT) return static_cast<uint8_t>(node->symbol);

    int byte = 0;
    for (int bit = 0; bit < 8; ++bit) byte = byte << 1 | int{Huff_GetBit(in)};
    return static_cast<uint8_t>(byte);
}

void ReplaceTail(msg_t& msg, int offset, const workArea_t& work, int length) {
    std::copy_n(work.begin(), length, msg.data + offset);
    msg.curSize = offset + length;
}

}  // namespace

bool Huff_Compress(msg_t& msg, int offset) {
    const int count = msg.curSize - offset;
    if (count <= 0) return true;
    if (count > MAX_COUNT) return false;

    huff_t huff;
    workArea_t work = {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    bitCursor_t out = {work, COUNT_BYTES * 8};
    for (const uint8_t byte : MSG_Bytes(msg).subspan(offset)) {
        Huff_TransmitSymbol(huff, byte, out);
        Huff_AddRef(huff, byte);
    }

    const size_t length = out.position / 8 + 1;
    if (length > std::min<size_t>(work.size(), msg.maxSize - offset)) return false;
    ReplaceTail(msg, offset, work, static_cast<int>(length));
    return true;
}

void Huff_Decompress(msg_t& msg, int offset) {
    if (msg.curSize <= offset) return;

    bitCursor_t in = {MSG_Bytes(msg).subspan(offset), COUNT_BYTES * 8};
    const int announced = in.bytes[0] << 8 | (in.bytes.size() > 1 ? in.bytes[1] : 0);
    const int count = std::min(announced, msg.maxSize - offset);

    huff_t huff;
    workArea_t work = {};
    for (int i = 0; i < count && in.position / 8 <= in.bytes.size(); ++i) {
        work[i] = Huff_ReceiveSymbol(huff, in);
        Huff_AddRef(huff, work[i]);
    }
    ReplaceTail(msg, offset, work, count);
}
