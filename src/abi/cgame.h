// The client-game module: its entries, its system calls, and the records that it gets from the client.
#pragma once

#include <stdint.h>

#include "abi/entity.h"
#include "abi/level.h"
#include "abi/player.h"

constexpr int MAX_GAMESTATE_CHARS = 16000;

// The module may ask for this many of the latest user commands.
constexpr int USERCMD_BACKUP = 64;

// All configstrings. The text at offset 0 is empty.
struct gameState_t {
    int32_t offsets[MAX_CONFIGSTRINGS];
    char text[MAX_GAMESTATE_CHARS];
    int32_t used;
};
static_assert(sizeof(gameState_t) == 20100);

struct cgSnapshot_t {
    int32_t flags;  // snapshotFlag_t
    int32_t ping;
    int32_t serverTime;
    uint8_t areaMask[AREA_MASK_BYTES];
    playerState_t player;
    int32_t entityCount;
    entityState_t entities[MAX_SNAPSHOT_ENTITIES];
    int32_t serverCommandCount;     // the engine never writes it
    int32_t serverCommandSequence;  // run the commands up to this one before using the snapshot
};
static_assert(sizeof(cgSnapshot_t) == 53772);

enum cgameEntry_t : int32_t {
    CG_INIT,  // server message sequence, last executed server command, client number
    CG_SHUTDOWN,
    CG_CONSOLE_COMMAND,    // answers whether it took the tokenized line
    CG_DRAW_ACTIVE_FRAME,  // server time, stereoEye_t, whether a demo plays
    CG_CROSSHAIR_PLAYER,   // answers a client number
    CG_LAST_ATTACKER,      // answers a client number
    CG_KEY_EVENT,          // key, down
    CG_MOUSE_EVENT,        // motion in x and y
    CG_CATCHER_EVENT,      // 0: the keyboard has been taken from it
};

enum class cgameSyscall_t : int32_t {
    trap_Print = 0,
    trap_Error = 1,
    trap_Milliseconds = 2,
    trap_Cvar_Register = 3,
    trap_Cvar_Update = 4,
    trap_Cvar_Set = 5,
    trap_Cvar_VariableStringBuffer = 6,
    trap_Argc = 7,
    trap_Argv = 8,
    trap_Args = 9,
    trap_FS_FOpenFile = 10,
    trap_FS_Read = 11,
    trap_FS_Write = 12,
    trap_FS_FCloseFile = 13,
    trap_SendConsoleCommand = 14,
    trap_AddCommand = 15,
    trap_SendClientCommand = 16,
    trap_UpdateScreen = 17,
    trap_CM_LoadMap = 18,
    trap_CM_NumInlineModels = 19,
    trap_CM_InlineModel = 20,
    trap_CM_TempBoxModel = 22,
    trap_CM_PointContents = 23,
    trap_CM_TransformedPointContents = 24,
    trap_CM_BoxTrace = 25,
    trap_CM_TransformedBoxTrace = 26,
    trap_CM_MarkFragments = 27,
    trap_S_StartSound = 28,
    trap_S_StartLocalSound = 29,
    trap_S_ClearLoopingSounds = 30,
    trap_S_AddLoopingSound = 31,
    trap_S_UpdateEntityPosition = 32,
    trap_S_Respatialize = 33,
    trap_S_RegisterSound = 34,
    trap_S_StartBackgroundTrack = 35,
    trap_R_LoadWorldMap = 36,
    trap_R_RegisterModel = 37,
    trap_R_RegisterSkin = 38,
    trap_R_RegisterShader = 39,
    trap_R_ClearScene = 40,
    trap_R_AddRefEntityToScene = 41,
    trap_R_AddPolyToScene = 42,
    trap_R_AddLightToScene = 43,
    trap_R_RenderScene = 44,
    trap_R_SetColor = 45,
    trap_R_DrawStretchPic = 46,
    trap_R_ModelBounds = 47,
    trap_R_LerpTag = 48,
    trap_GetGlconfig = 49,
    trap_GetGameState = 50,
    trap_GetCurrentSnapshotNumber = 51,
    trap_GetSnapshot = 52,
    trap_GetServerCommand = 53,
    trap_GetCurrentCmdNumber = 54,
    trap_GetUserCmd = 55,
    trap_SetUserCmdValue = 56,
    trap_R_RegisterShaderNoMip = 57,
    trap_MemoryRemaining = 58,
    trap_R_RegisterFont = 59,
    trap_Key_IsDown = 60,
    trap_Key_GetCatcher = 61,
    trap_Key_SetCatcher = 62,
    trap_Key_GetKey = 63,
    trap_Precomp_AddGlobalDefine = 64,
    trap_Precomp_LoadSourceHandle = 65,
    trap_Precomp_FreeSourceHandle = 66,
    trap_Precomp_ReadTokenHandle = 67,
    trap_Precomp_SourceFileAndLine = 68,
    trap_S_StopBackgroundTrack = 69,
    trap_RealTime = 70,
    trap_SnapVector = 71,
    trap_RemoveCommand = 72,
    trap_R_LightForPoint = 73,
    trap_CIN_PlayCinematic = 74,
    trap_CIN_StopCinematic = 75,
    trap_CIN_RunCinematic = 76,
    trap_CIN_DrawCinematic = 77,
    trap_CIN_SetExtents = 78,
    trap_R_RemapShader = 79,
    trap_S_AddRealLoopingSound = 80,
    trap_S_StopLoopingSound = 81,
    trap_CM_TempCapsuleModel = 82,
    trap_CM_CapsuleTrace = 83,
    trap_CM_TransformedCapsuleTrace = 84,
    trap_R_AddAdditiveLightToScene = 85,
    trap_GetEntityToken = 86,
    trap_R_AddPolysToScene = 87,
    trap_R_inPVS = 88,
    trap_FS_Seek = 89,
    trap_Memset = 100,
    trap_Memcpy = 101,
    trap_Strncpy = 102,
    trap_Sin = 103,
    trap_Cos = 104,
    trap_Atan2 = 105,
    trap_Sqrt = 106,
    trap_Floor = 107,
    trap_Ceil = 108,
    trap_TestPrintInt = 109,
    trap_TestPrintFloat = 110,
    trap_Acos = 111,
    trap_R_AddRefEntityToScene2 = 112,
    trap_R_ForceFixedDLights = 113,
    trap_R_AddLinearLightToScene_Y3E = 114,
    trap_IsRecordingDemo = 115,
    trap_GetValue = 700,
};
