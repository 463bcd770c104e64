// The adaptive Huffman coder, for the tail of a connection request. Every call starts from an empty tree.
#pragma once

#include "network/message.h"

// Compresses the message from `offset` on, in place. False, with the message untouched, when the result would not fit.
bool Huff_Compress(msg_t& msg, int offset);

// Expands it in place, as far as the capacity goes. Where the input runs out, zeros follow.
void Huff_Decompress(msg_t& msg, int offset);
