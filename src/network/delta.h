// User commands, entity states and player states, sent as differences from a record that both sides hold.
#pragma once

#include <cstdint>

#include "abi/entity.h"
#include "abi/player.h"
#include "common/cvar.h"
#include "network/message.h"

// One field, masked with the key when it changed.
void MSG_WriteDeltaKey(msg_t& msg, int32_t key, int32_t from, int32_t to, int bits);
int32_t MSG_ReadDeltaKey(msg_t& msg, int32_t key, int32_t from, int bits);

// A movement of -128 arrives as -127.
void MSG_WriteDeltaUsercmdKey(msg_t& msg, int32_t key, const usercmd_t& from, const usercmd_t& to);
void MSG_ReadDeltaUsercmdKey(msg_t& msg, int32_t key, const usercmd_t& from, usercmd_t& to);

// A null `from` is all zero; a null `to` removes the entity. An unchanged entity is written only when forced.
void MSG_WriteDeltaEntity(msg_t& msg, const entityState_t* from, const entityState_t* to, bool force);

// The caller has read the number. A removed entity comes out zeroed, as ENTITY_NONE. A bad delta is a drop error.
void MSG_ReadDeltaEntity(msg_t& msg, const entityState_t* from, entityState_t& to, int number);

// A null `from` is all zero. A bad delta is a drop error.
void MSG_WriteDeltaPlayerstate(msg_t& msg, const playerState_t* from, const playerState_t& to);
void MSG_ReadDeltaPlayerstate(msg_t& msg, const playerState_t* from, playerState_t& to);

// The client hands in cl_shownet, which makes the readers print what they decode. Null ends that.
void MSG_SetTraceVariable(const cvar_t* showNet);

// The changeVectors command: how often each entity field has been sent as changed.
void MSG_ChangeVectors_f();
