// The system calls of the user-interface module.
#include "base/error.h"
#include "base/print.h"
#include "botlib/source_calls.h"
#include "client/browser/browser.h"
#include "client/cinematics/calls.h"
#include "client/client.h"
#include "client/modules/common_calls.h"
#include "client/modules/modules.h"
#include "client/screen/video.h"
#include "client/state.h"
#include "common/keys.h"
#include "platform/window.h"
#include "vm/shared_calls.h"

namespace {

using enum uiSyscall_t;

// The names that trap_GetValue knows. The numbers are those that CL_CommonCall switches on, so a
// new entry also needs a case that handles it, or calling it ends in the bad trap error.
constexpr extensionCall_t EXTENSIONS[] = {
    {"trap_R_AddRefEntityToScene2", static_cast<int32_t>(trap_R_AddRefEntityToScene2)},
    {"trap_R_AddLinearLightToScene_Y3E", static_cast<int32_t>(trap_R_AddLinearLightToScene_Y3E)},
};

void DescribeConnection(uiConnInfo_t& info) {
    // Assigning the whole structure clears the members that are not listed, so the strings have to
    // be copied in after it.
    info = {cls.state, connection.connectPacketCount, connection.clientNum};
    Y_strncpyz(info.serverName, cls.serverName);
    Y_strncpyz(info.serverMessage, connection.serverMessage);
}

// False has two meanings: an index outside 0 to MAX_CONFIGSTRINGS - 1, which leaves the module's
// buffer alone, or a string that is empty, which is still copied.
bool CopyConfigstring(const SyscallArgs& args) {
    const int index = args.Int(1);
    if (index < 0 || index >= MAX_CONFIGSTRINGS) return false;

    args.CopyText(2, cl.Configstring(index));
    return *cl.Configstring(index) != '\0';
}

// In these groups an empty result means that the number belongs to another group, while the 0 at
// the end means that the call was handled and has nothing to report. A case that breaks therefore
// ends the search just like one that returns.
callResult_t ClientCall(uiSyscall_t call, const SyscallArgs& args) {
    switch (call) {
    case trap_GetClientState: DescribeConnection(args.Out<uiConnInfo_t>(1)); break;
    case trap_GetConfigString: return CopyConfigstring(args);
    case trap_GetGlconfig: args.Out<video_config_t>(1) = re.RE_GetVideoConfig(); break;
    case trap_CM_LerpTag: return CL_Call_LerpTag(args);
    case trap_R_RenderScene: re.R_RenderScene(args.In<sceneDef_t>(1)); break;
    case trap_GetValue: return CL_Call_GetValue(args, EXTENSIONS);
    // Accepted and answered with 0, so that it does not reach the bad trap error.
    case trap_Reserved: break;
    default: return std::nullopt;
    }
    return 0;
}

callResult_t KeyCall(uiSyscall_t call, const SyscallArgs& args) {
    switch (call) {
    case trap_Key_KeynumToStringBuf: args.CopyText(2, Key_KeynumToString(args.Int(1))); break;
    case trap_Key_GetBindingBuf: args.CopyText(2, Key_GetBinding(args.Int(1))); break;
    case trap_Key_SetBinding: Key_SetBinding(args.Int(1), args.Text(2)); break;
    case trap_Key_GetOverstrikeMode: return Key_GetOverwriteMode();
    case trap_Key_SetOverstrikeMode: Key_SetOverwriteMode(args.Bool(1)); break;
    case trap_Key_ClearStates: Key_ClearStates(); break;
    case trap_GetClipboardData:
        // Without text on the clipboard the module's buffer keeps what it held.
        if (const auto text = Sys_GetClipboardText()) args.CopyText(1, *text);
        break;
    default: return std::nullopt;
    }
    return 0;
}

// BrowserCall hands over here what it does not know itself, so an empty result goes through it to
// CL_UISystemCalls.
callResult_t PingCall(uiSyscall_t call, const SyscallArgs& args) {
    switch (call) {
    case trap_LAN_GetPingQueueCount: return CL_GetPingQueueCount();
    case trap_LAN_ClearPing: CL_ClearPing(args.Int(1)); break;
    case trap_LAN_GetPing: {
        std::string address;
        int time = 0;
        CL_GetPing(args.Int(1), address, time);
        args.CopyText(2, address);
        args.Out<int32_t>(4) = time;
        break;
    }
    case trap_LAN_GetPingInfo: args.CopyText(2, CL_GetPingInfo(args.Int(1))); break;
    case trap_LAN_UpdateVisiblePings: return CL_UpdateVisiblePings(args.Int(1));
    case trap_LAN_ServerStatus: {
        std::string text;
        const int answered = CL_ServerStatus(args.OptionalText(1), args.IsNull(2) ? nullptr : &text);
        if (answered) args.CopyText(2, text);
        return answered;
    }
    default: return std::nullopt;
    }
    return 0;
}

// Most of these name a list, and then an entry of it.
callResult_t BrowserCall(uiSyscall_t call, const SyscallArgs& args) {
    const int source = args.Int(1);
    // The lookup runs before the call is known, so for some calls it gets numbers that name no
    // entry, such as the text argument of trap_LAN_AddServer. It must cope with any pair, and only
    // the cases that use `server` depend on its answer.
    const browserServer_t* server = CL_FindListedServer(source, args.Int(2));
    switch (call) {
    case trap_LAN_GetServerCount: return CL_CountListedServers(source);
    // An entry that is not found is no error: the address buffer stays unwritten, the ping is
    // PING_NOT_ASKED and the visibility is 0.
    case trap_LAN_GetServerAddressString:
        if (server) args.CopyText(3, NET_AdrToStringWithPort(server->address));
        break;
    case trap_LAN_GetServerInfo: args.CopyText(3, server ? CL_GetServerInfoString(*server) : ""); break;
    case trap_LAN_GetServerPing: return server ? server->ping : PING_NOT_ASKED;
    case trap_LAN_ServerIsVisible: return server ? server->visible : 0;
    // This passes the index on and not the entry, so it is called even when the lookup found
    // nothing.
    case trap_LAN_MarkServerVisible: CL_MarkServerVisible(source, args.Int(2), args.Int(3)); break;
    case trap_LAN_ResetPings: CL_ResetPings(source); break;
    case trap_LAN_AddServer: return CL_AddListedServer(source, args.Text(2), args.Text(3));
    case trap_LAN_RemoveServer: CL_RemoveListedServer(source, args.Text(2)); break;
    case trap_LAN_CompareServers: return CL_CompareServers(source, args.Int(2), args.Bool(3), args.Int(4), args.Int(5));
    case trap_LAN_LoadCachedServers: CL_LoadCachedServers(); break;
    case trap_LAN_SaveCachedServers: CL_SaveCachedServers(); break;
    default: return PingCall(call, args);
    }
    return 0;
}

}  // namespace

intptr_t CL_UISystemCalls(const SyscallArgs& args) {
    const auto call = static_cast<uiSyscall_t>(args.Number());
    // The first group with an answer ends the search, and an answer of 0 counts. BrowserCall
    // stands after the key and client groups, which spares their calls its server lookup.
    for (const auto group :
         {CL_CommonCall<uiSyscall_t>, KeyCall, ClientCall, BrowserCall, CL_CinematicCall<uiSyscall_t>}) {
        if (const callResult_t result = group(call, args)) return *result;
    }
    // These two read the call number from the arguments themselves, so they do not fit the loop
    // above.
    if (const callResult_t result = VM_SharedSystemCall(args)) return *result;
    if (const callResult_t result = BotLib_SourceCall<uiSyscall_t>(args)) return *result;
    // The error does not return, which is why no value follows it.
    Com_Error(ERROR_DROP, "Bad UI system trap: %ld", long{args.Number()});
}
