// The user-interface module: its entries, its system calls, and the records that it gets from the client.
#pragma once

#include <stdint.h>

#include "abi/client.h"

constexpr int32_t UI_API_VERSION = 6;
constexpr int32_t UI_OLD_API_VERSION = 4;

enum uiMenu_t : int32_t { MENU_NONE, MENU_MAIN, MENU_INGAME };

constexpr int UI_CONNECTION_TEXT_SIZE = 1024;

struct uiConnInfo_t {
    clientConnState_t state;
    int32_t connectPacketCount;
    int32_t clientNum;
    char serverName[UI_CONNECTION_TEXT_SIZE];
    char updateInfo[UI_CONNECTION_TEXT_SIZE];
    char serverMessage[UI_CONNECTION_TEXT_SIZE];
};
static_assert(sizeof(uiConnInfo_t) == 3084);

// The lists of the server browser. The masters' list has two numbers, and is never pinged under the first.
enum lanSource_t : int32_t { LANSRC_LOCAL, LANSRC_GLOBAL_UNPINGED, LANSRC_GLOBAL, LANSRC_FAVORITES };

enum serverSortKey_t : int32_t {
    SERVER_BY_HOST,
    SERVER_BY_MAP,
    SERVER_BY_CLIENTS,
    SERVER_BY_GAME_TYPE,
    SERVER_BY_PING
};

enum uiEntry_t : int32_t {
    UI_GETAPIVERSION,
    UI_INIT,  // whether a connection is being made
    UI_SHUTDOWN,
    UI_KEY_EVENT,            // key or character with KEY_CHARACTER_FLAG, down
    UI_MOUSE_EVENT,          // motion in x and y
    UI_REFRESH,              // real time
    UI_IS_FULLSCREEN,        // answers whether its menu hides all else
    UI_SET_ACTIVE_MENU,      // uiMenu_t
    UI_CONSOLE_COMMAND,      // real time; answers whether it took the tokenized line
    UI_DRAW_CONNECT_SCREEN,  // whether it lies over the client-game module's picture
};

enum class uiSyscall_t : int32_t {
    trap_Error = 0,
    trap_Print = 1,
    trap_Milliseconds = 2,
    trap_Cvar_Set = 3,
    trap_Cvar_VariableValue = 4,
    trap_Cvar_VariableStringBuffer = 5,
    trap_Cvar_SetValue = 6,
    trap_Cvar_Reset = 7,
    trap_Cvar_Create = 8,
    trap_Cvar_InfoStringBuffer = 9,
    trap_Argc = 10,
    trap_Argv = 11,
    trap_Cmd_ExecuteText = 12,
    trap_FS_FOpenFile = 13,
    trap_FS_Read = 14,
    trap_FS_Write = 15,
    trap_FS_FCloseFile = 16,
    trap_FS_GetFileList = 17,
    trap_R_RegisterModel = 18,
    trap_R_RegisterSkin = 19,
    trap_R_RegisterShaderNoMip = 20,
    trap_R_ClearScene = 21,
    trap_R_AddRefEntityToScene = 22,
    trap_R_AddPolyToScene = 23,
    trap_R_AddLightToScene = 24,
    trap_R_RenderScene = 25,
    trap_R_SetColor = 26,
    trap_R_DrawStretchPic = 27,
    trap_UpdateScreen = 28,
    trap_CM_LerpTag = 29,
    trap_S_RegisterSound = 31,
    trap_S_StartLocalSound = 32,
    trap_Key_KeynumToStringBuf = 33,
    trap_Key_GetBindingBuf = 34,
    trap_Key_SetBinding = 35,
    trap_Key_IsDown = 36,
    trap_Key_GetOverstrikeMode = 37,
    trap_Key_SetOverstrikeMode = 38,
    trap_Key_ClearStates = 39,
    trap_Key_GetCatcher = 40,
    trap_Key_SetCatcher = 41,
    trap_GetClipboardData = 42,
    trap_GetGlconfig = 43,
    trap_GetClientState = 44,
    trap_GetConfigString = 45,
    trap_LAN_GetPingQueueCount = 46,
    trap_LAN_ClearPing = 47,
    trap_LAN_GetPing = 48,
    trap_LAN_GetPingInfo = 49,
    trap_Cvar_Register = 50,
    trap_Cvar_Update = 51,
    trap_MemoryRemaining = 52,
    trap_R_RegisterFont = 55,
    trap_R_ModelBounds = 56,
    trap_Precomp_AddGlobalDefine = 57,
    trap_Precomp_LoadSourceHandle = 58,
    trap_Precomp_FreeSourceHandle = 59,
    trap_Precomp_ReadTokenHandle = 60,
    trap_Precomp_SourceFileAndLine = 61,
    trap_S_StopBackgroundTrack = 62,
    trap_S_StartBackgroundTrack = 63,
    trap_RealTime = 64,
    trap_LAN_GetServerCount = 65,
    trap_LAN_GetServerAddressString = 66,
    trap_LAN_GetServerInfo = 67,
    trap_LAN_MarkServerVisible = 68,
    trap_LAN_UpdateVisiblePings = 69,
    trap_LAN_ResetPings = 70,
    trap_LAN_LoadCachedServers = 71,
    trap_LAN_SaveCachedServers = 72,
    trap_LAN_AddServer = 73,
    trap_LAN_RemoveServer = 74,
    trap_CIN_PlayCinematic = 75,
    trap_CIN_StopCinematic = 76,
    trap_CIN_RunCinematic = 77,
    trap_CIN_DrawCinematic = 78,
    trap_CIN_SetExtents = 79,
    trap_R_RemapShader = 80,
    trap_LAN_ServerStatus = 82,
    trap_LAN_GetServerPing = 83,
    trap_LAN_ServerIsVisible = 84,
    trap_LAN_CompareServers = 85,
    trap_FS_Seek = 86,
    trap_Reserved = 87,  // does nothing
    trap_Memset = 100,
    trap_Memcpy = 101,
    trap_Strncpy = 102,
    trap_Sin = 103,
    trap_Cos = 104,
    trap_Atan2 = 105,
    trap_Sqrt = 106,
    trap_Floor = 107,
    trap_Ceil = 108,
    trap_R_AddRefEntityToScene2 = 109,
    trap_R_AddLinearLightToScene_Y3E = 110,
    trap_GetValue = 700,
};
