// Reading what the server sends. Whatever is malformed is a drop error.
#pragma once

#include <string_view>

#include "abi/cgame.h"
#include "network/message.h"

// Levels of cl_shownet.
enum shownetLevel_t { SHOWNET_SIZES = 1, SHOWNET_OPERATIONS, SHOWNET_DETAILS };

// One whole message, live or from a demo, positioned behind the channel's header. Its sequence number is in the
// connection record already.
void CL_ParseServerMessage(msg_t& message);

// The operations, each positioned behind its byte.
void CL_ParseGamestate(msg_t& message);
void CL_ParseSnapshot(msg_t& message);

// Applies the tokenized "cs" command.
void CL_ConfigstringModified();

// Prints the read position and the name from SHOWNET_OPERATIONS on.
void CL_ShowNet(const msg_t& message, const char* name);
