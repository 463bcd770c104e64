// Playing a demo: its records take the place of the server's packets, at the pace of the snapshots inside them.
#include <array>

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "client/client.h"
#include "client/console/console.h"
#include "client/demo/demo.h"
#include "client/downloads/downloads.h"
#include "client/messages/messages.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/state.h"
#include "filesystem/listing.h"
#include "filesystem/pure.h"
#include "platform/system.h"

namespace {

// CL_FindDemoFile tries these in order, so the lowest protocol wins when a name exists under
// several. CL_CompleteDemoName relies on the first being the lowest.
constexpr int KNOWN_PROTOCOLS[] = {66, 67, 68, 71};
constexpr int LAST_MASKED_PROTOCOL = 70;
constexpr int TIME_DEMO_FRAME_MSEC = 50;
constexpr int PRECISE_TIME_DEMO_MSEC = 10000;
constexpr size_t MAX_NEXT_DEMO = 255;
constexpr std::string_view DEMO_EXTENSION = "dm_";

bool IsKnownProtocol(int protocol) {
    // The protocol set in the cvar counts as known too, but only for a name that spells it out;
    // CL_FindDemoFile does not try it.
    return std::ranges::find(KNOWN_PROTOCOLS, protocol) != std::end(KNOWN_PROTOCOLS) ||
           protocol == com.protocol->intValue;
}

File OpenDemo(const std::string& name) {
    const pureSuspension_t anyArchive;
    return FS_FOpenFileRead(name.c_str(), true);
}

// The protocol that the name's extension gives, if it has one of demos.
std::optional<int> ProtocolOfName(std::string_view name) {
    const size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a directory: "a.dm_68/b" has no extension.
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return std::nullopt;
    const std::string_view extension = name.substr(dot + 1);
    if (!Str_StartsWithNoCase(extension, DEMO_EXTENSION)) return std::nullopt;
    return Str_ToInt(extension.substr(DEMO_EXTENSION.size()));
}

bool ReadWhole(std::span<uint8_t> bytes) {
    // A read that gives fewer bytes than asked for is a failure, so half a record is never parsed.
    return FS_Read(bytes, connection.playback.file) == static_cast<int>(bytes.size());
}

void PrintTimeDemo() {
    const demoPlayback_t& playback = connection.playback;
    if (!Cvar_IsOn(com.timedemo) || !playback.timeDemoStart) return;

    const int elapsed = Math_WrapSubtract(Sys_Milliseconds(), *playback.timeDemoStart);
    // CL_DescribeTimeDemo divides by the time, so a demo that took no measurable time gets no
    // result line.
    if (elapsed > 0) Com_Printf("%s", CL_DescribeTimeDemo(playback.timeDemoFrames, elapsed).c_str());
}

// Finds the file, and gives its name and protocol; none when it is not there.
std::optional<std::pair<std::string, int>> LocateDemo(std::string name) {
    File probe;
    std::string found;
    if (const std::optional<int> protocol = ProtocolOfName(name)) {
        // A name that carries a known protocol is tried as typed and under no other protocol, even
        // if the file is missing.
        if (IsKnownProtocol(*protocol)) {
            found = "demos/" + name;
            probe = OpenDemo(found);
            if (probe) return std::pair{found, *protocol};
            Com_Printf("^3couldn't open %s\n", found.c_str());
            return std::nullopt;
        }
        Com_Printf("Protocol %d not supported for demos\n", *protocol);
        // An unknown protocol is cut off and the search goes on with the bare name: "tour.dm_99"
        // is looked for as "tour" under each known protocol.
        name.erase(name.rfind('.'));
    }
    const int protocol = CL_FindDemoFile(name.c_str(), found, probe);
    if (protocol >= 0) return std::pair{found, protocol};
    Com_Printf("^3couldn't open %s\n", name.c_str());
    return std::nullopt;
}

}  // namespace

std::string CL_DescribeTimeDemo(int frames, int msec) {
    // The precision is an argument: two decimals up to ten seconds, one above. 500 frames in 8000
    // msec give "500 frames, 8.00 seconds: 62.5 fps".
    return Str_Format("%i frames, %3.*f seconds: %3.1f fps\n", frames, msec > PRECISE_TIME_DEMO_MSEC ? 1 : 2,
                      msec / 1000.0, frames * 1000.0 / msec);
}

int CL_FindDemoFile(const char* name, std::string& found, File& file) {
    for (const int protocol : KNOWN_PROTOCOLS) {
        found = Str_Format("demos/%s.dm_%d", name, protocol);
        file = OpenDemo(found);
        if (file) {
            Com_Printf("Demo file: %s\n", found.c_str());
            return protocol;
        }
        Com_Printf("Not found: %s\n", found.c_str());
    }
    return -1;
}

void CL_PlayDemo_f() {
    if (Cmd_Argc() != 2) {
        Com_Printf("demo <demoname>\n");
        return;
    }
    const auto located = LocateDemo(Cmd_Argv(1));
    // The file is looked for before anything is shut down, so a mistyped name leaves the running
    // game alone.
    if (!located) return;
    const auto& [name, protocol] = *located;

    Cvar_Set("sv_killserver", "2");
    CL_DisconnectIfRunning(true);
    connection.playback.file = OpenDemo(name);
    // LocateDemo handed back only a name, so this is a second open, and it can fail although the
    // first one worked.
    if (!connection.playback.file) Com_Error(ERROR_DROP, "couldn't open %s\n", name.c_str());

    cls.serverName = name.substr(name.rfind('/') + 1);
    Con_Close();
    cls.state = CONN_CONNECTED;
    connection.playback.active = true;
    connection.compat = protocol <= LAST_MASKED_PROTOCOL;

    // The game state comes first, and with it the client-game module.
    while ((cls.state == CONN_CONNECTED || cls.state == CONN_LOADING) && !CL_MapDownloadRuns()) CL_ReadDemoMessage();
    connection.playback.firstFrameSkipped = false;
}

void CL_CompleteDemoName(const char*, int wordNumber) {
    if (wordNumber != 2) return;
    FS_SetListFilter([](std::string_view name) {
        const std::optional<int> protocol = ProtocolOfName(name);
        // The size test wants six characters from the dot on, as in ".dm_68", so only protocols
        // written with two digits are offered.
        return protocol && *protocol >= KNOWN_PROTOCOLS[0] && *protocol <= PROTOCOL_CURRENT &&
               name.size() - name.rfind('.') == DEMO_EXTENSION.size() + 3;
    });
    Field_CompleteFilename("demos", "", false, FS_LIST_ANY);
    // Taken away again, so that the filter applies to this completion alone.
    FS_SetListFilter(nullptr);
}

void CL_ReadDemoMessage() {
    demoPlayback_t& playback = connection.playback;
    std::array<int32_t, 2> header = {};
    // Tested from left to right, so the length is looked at only after a whole header was read. A
    // file that stops without its end mark ends the demo just the same.
    if (!playback.file || !ReadWhole(Bytes_OfWritableArray(std::span{header})) || header[1] == DEMO_END_MARK) {
        CL_EndDemo();
        return;
    }
    const auto [sequence, length] = header;
    // The length comes from the file and bounds the read below, so its range is checked first; a
    // negative one would turn into a huge size.
    if (length < 0 || length > MAX_MSGLEN) Com_Error(ERROR_DROP, "CL_ReadDemoMessage: demoMsglen > MAX_MSGLEN");

    std::vector<uint8_t> storage(MAX_MSGLEN);
    if (!ReadWhole(std::span{storage}.first(length))) {
        Com_Printf("Demo file was truncated.\n");
        CL_EndDemo();
        return;
    }
    msg_t message;
    MSG_Init(message, storage);
    message.curSize = length;

    connection.serverMessageSequence = sequence;
    connection.lastPacketTime = cls.realTime;
    CL_ParseServerMessage(message);
    // Must follow the parse: the copy is rebuilt from what the parser left in
    // connection.messageContent and cl, not from the bytes of this record.
    CL_RerecordDemoMessage();
}

void CL_EndDemo() {
    // The result is worked out from the playback state, so it is printed before the disconnect.
    PrintTimeDemo();
    CL_DisconnectIfRunning(true);
    CL_NextDemo();
}

void CL_NextDemo() {
    const std::string next{std::string_view{Cvar_GetStringValue("nextdemo")}.substr(0, MAX_NEXT_DEMO)};
    Com_DevPrintf("CL_NextDemo: %s\n", next.c_str());
    if (next.empty()) return;

    // Emptied before the command runs, because that command may start a demo that ends here again,
    // and the old value would then run once more. The text to run is already a copy.
    Cvar_Set("nextdemo", "");
    Cbuf_AddText(next + "\n");
    Cbuf_Execute();
}

void CL_AdvanceDemo() {
    demoPlayback_t& playback = connection.playback;
    if (Cvar_IsOn(com.timedemo)) {
        if (playback.timeDemoFrames == 0) playback.timeDemoStart = Sys_Milliseconds();
        ++playback.timeDemoFrames;
        // A time demo moves its clock by 50 msec a frame, however long the frame took: from a base
        // of 10000, the third frame is at 10150.
        cl.serverTime = Math_WrapAdd(playback.timeDemoBaseTime, playback.timeDemoFrames * TIME_DEMO_FRAME_MSEC);
    }
    // Reads until the newest snapshot lies ahead of the clock, which can take several records in
    // one frame, or none.
    while (cl.serverTime >= cl.snap.serverTime) {
        CL_ReadDemoMessage();
        // The read may have ended the demo and, through CL_NextDemo, begun something else, so the
        // loop goes on only in an active game.
        if (cls.state != CONN_ACTIVE) return;
    }
}

void CL_AutoRecordDemo() {
    if (!Cvar_IsOn(cl_vars.autoRecordDemo) || connection.playback.active) return;
    // Leaving the active state closes the recording, and the next call in an active game begins
    // another, so each level gets its own file.
    if (cls.state != CONN_ACTIVE) {
        CL_StopRecording();
        return;
    }
    if (connection.recording.active) return;

    localTime_t time = {};
    Com_LocalTime(&time);
    std::string server = cls.serverName;
    // Windows allows no colon in a file name, so "host:27960" becomes "host.27960".
    if (const size_t colon = server.find(':'); colon != std::string::npos) server[colon] = '.';
    const std::string map = Info_ValueForKey(cl.Configstring(CFG_SERVERINFO), "mapname");
    // CL_Record_f sees a name given by the user here, so FinalName adds no counter to it. For a
    // map without a slash, rfind gives npos, and npos + 1 is 0, which keeps the whole name.
    Cbuf_ExecuteText(EXEC_NOW, Str_FormatTemp("record %04d%02d%02d%02d%02d%02d-%s-%s", time.yearsSince1900 + 1900,
                                              time.month + 1, time.dayOfMonth, time.hour, time.minute, time.second,
                                              server.c_str(), map.substr(map.rfind('/') + 1).c_str()));
}
