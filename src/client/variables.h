// The console variables that more than one part of the client reads. Each is null outside CL_Init and CL_Shutdown.
#pragma once

#include "common/cvar.h"

constexpr uint32_t CVAR_ARCHIVE_CHANGED = CVAR_ARCHIVE | CVAR_ARCHIVE_IF_CHANGED;

struct clientVariables_t {
    cvar_t* noprint = nullptr;
    cvar_t* timeout = nullptr;
    cvar_t* autoNudge = nullptr;
    cvar_t* timeNudge = nullptr;
    cvar_t* shownet = nullptr;
    cvar_t* showTimeDelta = nullptr;
    cvar_t* rconPassword = nullptr;
    cvar_t* rconAddress = nullptr;
    cvar_t* activeAction = nullptr;
    cvar_t* autoRecordDemo = nullptr;
    cvar_t* aviFrameRate = nullptr;
    cvar_t* aviMotionJpeg = nullptr;
    cvar_t* forceavidemo = nullptr;
    cvar_t* aviPipeFormat = nullptr;
    cvar_t* allowDownload = nullptr;
    cvar_t* mapAutoDownload = nullptr;
    cvar_t* dl_source = nullptr;
    cvar_t* dl_usebasey3 = nullptr;
    cvar_t* conColor = nullptr;
    cvar_t* con_scale = nullptr;
    cvar_t* inGameVideo = nullptr;
    cvar_t* serverStatusResendTime = nullptr;
    cvar_t* maxPing = nullptr;
    cvar_t* lanForcePackets = nullptr;
    cvar_t* guidServerUniq = nullptr;
    cvar_t* reconnectArgs = nullptr;
};

extern clientVariables_t cl_vars;

// Also creates the user info, and what exists only for the modules to read.
void CL_CreateVariables();

// cl_paused, which also counts as set from a change until the next snapshot.
bool CL_IsPaused();
