// Writing a demo: the game state first, then every message as it arrives, or as playback rebuilds it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/print.h"
#include "client/demo/demo.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/state.h"
#include "filesystem/listing.h"
#include "network/delta.h"

namespace {

constexpr size_t MAX_DEMO_NAME = 259;
constexpr int LAST_NAME_COUNTER = 999;
constexpr const char* TEMPORARY_EXTENSION = ".tmp";

// Entities sort behind each other by number; this one behind all of them.
constexpr int NO_MORE_ENTITIES = MAX_GAME_ENTITIES + 1;

struct demoRecordHeader_t {
    int32_t sequence;
    int32_t length;
};
// The header goes to the file as it lies in memory, so padding between or behind its fields would
// break the record format.
static_assert(sizeof(demoRecordHeader_t) == 8);

int FinalProtocol() {
    // Asked when the recording is saved, not when it begins: until then the file has its temporary
    // name, and fitsLegacy, which starts out true, may still be cleared.
    const bool legacy = connection.recording.fitsLegacy || connection.playback.active;
    return legacy ? PROTOCOL_LEGACY : PROTOCOL_CURRENT;
}

// Another recording of the same name gets the first free counter, unless the user named it: then it replaces it.
std::string FinalName() {
    const demoRecording_t& recording = connection.recording;
    const int protocol = FinalProtocol();
    std::string name = Str_Format("%s.dm_%d", recording.name.c_str(), protocol);
    if (recording.explicitName) return name;
    // Each round tests the name that the round before has made. With the plain name and "-01"
    // taken, two rounds lead to "-02", which the third test finds free.
    for (int counter = 1; counter <= LAST_NAME_COUNTER && FS_HomeFileExists(name.c_str()); ++counter)
        name = Str_Format("%s-%02d.dm_%d", recording.name.c_str(), counter, protocol);
    return name;
}

void NoteFailure() {
    std::string& failure = connection.recording.failure;
    // Only the first reason is kept, as later failures often just follow from it. Call this
    // straight after the failing call, before another one changes errno.
    if (failure.empty()) failure = std::strerror(errno);
}

// A recording that lost a byte is not saved, so every write counts.
void WriteToDemo(std::span<const uint8_t> bytes) {
    // Writing nothing would give 0 as well, which here stands for a failure, so an empty body is
    // passed over.
    if (!bytes.empty() && FS_Write(bytes, connection.recording.file) == 0) NoteFailure();
}

void WriteRecord(int32_t sequence, std::span<const uint8_t> body) {
    const demoRecordHeader_t header = {sequence, static_cast<int32_t>(body.size())};
    WriteToDemo(Bytes_OfRecord(header));
    WriteToDemo(body);
}

void WriteEndMarks() {
    // The mark twice, and the pair again: the form that readers of these files have always found.
    constexpr int32_t marks[] = {DEMO_END_MARK, DEMO_END_MARK, DEMO_END_MARK, DEMO_END_MARK};
    WriteToDemo(Bytes_OfArray(std::span{marks}));
}

// Under its final name, in one step, only when all of it was written; else a file of that name stays as it was.
void SaveRecording() {
    demoRecording_t& recording = connection.recording;
    // Must be put together just as in CL_Record_f, which opened the file under this name.
    const std::string written = recording.name + TEMPORARY_EXTENSION;
    const std::string name = FinalName();
    if (recording.failure.empty()) {
        FS_ReportSave(name, FS_SaveWrittenFile(written.c_str(), name.c_str()));
        return;
    }
    // A recording with a gap is thrown away. The final name is still worked out above, because the
    // warning tells it.
    FS_HomeRemove(written.c_str());
    Com_Printf("^3WARNING: the demo could not be written whole (%s), and was not saved as %s\n",
               recording.failure.c_str(), name.c_str());
}

std::string AutomaticName() {
    localTime_t time = {};
    Com_LocalTime(&time);
    return Str_Format("demos/demo-%04d%02d%02d-%02d%02d%02d", time.yearsSince1900 + 1900, time.month + 1,
                      time.dayOfMonth, time.hour, time.minute, time.second);
}

std::string ExplicitName(std::string_view name) {
    name = name.substr(0, MAX_DEMO_NAME);
    for (const int protocol : {PROTOCOL_LEGACY, PROTOCOL_CURRENT}) {
        const std::string extension = Str_Format(".dm_%d", protocol);
        // FinalName adds the extension that fits the finished recording, so one that the user
        // typed is dropped here; the name would otherwise carry two.
        if (Str_EndsWithNoCase(name, extension)) name.remove_suffix(extension.size());
    }
    return "demos/" + std::string{name};
}

// The message holds a finished record when it did not overflow.
void FinishRecord(msg_t& message, int32_t sequence) {
    // A message that overflowed lacks its end and is not written. Stopping still writes the end
    // marks and saves the records before it. Callers do this as their last step, since the
    // recording may be over afterwards.
    if (message.overflowed) {
        Com_Printf("^3WARNING: a message does not fit the demo, which ends here\n");
        CL_StopRecording();
        return;
    }
    WriteRecord(sequence, MSG_Bytes(message));
}

void WriteServerCommands(msg_t& message) {
    demoRecording_t& recording = connection.recording;
    const commandRing_t& ring = connection.serverCommands;
    // Begins behind the last command written, but no further back than the ring still holds. With
    // a ring of 64, the newest command 200 and the last written one 100, it begins at 137.
    const int32_t first = std::max(recording.lastWrittenCommand + 1, ring.sequence - MAX_RELIABLE_COMMANDS + 1);
    for (int32_t sequence = first; sequence <= ring.sequence; ++sequence) {
        MSG_WriteByte(message, svc_serverCommand);
        MSG_WriteLong(message, sequence);
        MSG_WriteString(message, ring.Text(sequence));
    }
    // The next message goes on from here, so no command is written twice. If this message
    // overflows, FinishRecord ends the recording, and the early update does no harm.
    recording.lastWrittenCommand = ring.sequence;
}

std::vector<entityState_t> CurrentEntities() {
    std::vector<entityState_t> entities;
    entities.reserve(std::max(cl.snap.entityCount, 0));
    // The entities are copied, because WriteSnapshot keeps the list as the base of the next delta,
    // when cl.snap already describes a newer snapshot.
    for (int i = 0; i < cl.snap.entityCount; ++i) entities.push_back(cl.ParsedEntity(cl.snap.firstEntity + i));
    return entities;
}

// The new list against the last written one, by number: changes, new entities from their baselines, and removals.
void WriteEntities(msg_t& message, std::span<const entityState_t> old, std::span<const entityState_t> now) {
    const auto number = [](std::span<const entityState_t> list, size_t index) {
        return index < list.size() ? list[index].number : NO_MORE_ENTITIES;
    };
    size_t o = 0;
    size_t n = 0;
    // Merges two lists that must both ascend by number. For old 1, 4, 7 and new 1, 5, 7 it writes
    // 1 as a change, 4 as a removal, 5 from its baseline and 7 as a change. When one list has run
    // out, its number is above all others, and the rest of the other list goes through the same
    // branches.
    while (o < old.size() || n < now.size()) {
        const int oldNumber = number(old, o);
        const int newNumber = number(now, n);
        if (oldNumber == newNumber) {
            MSG_WriteDeltaEntity(message, &old[o++], &now[n++], false);
        } else if (newNumber < oldNumber) {
            MSG_WriteDeltaEntity(message, &cl.baselines[newNumber], &now[n++], true);
        } else {
            MSG_WriteDeltaEntity(message, &old[o++], nullptr, true);
        }
    }
    // No count goes ahead of the list, so this number has to close it, even when there is nothing
    // in it.
    MSG_WriteBits(message, ENTITY_NONE, ENTITY_NUMBER_BITS);
}

// The current snapshot as a delta from the last one written, when that is still within reach.
void WriteSnapshot(msg_t& message, int32_t messageNumber) {
    demoRecording_t& recording = connection.recording;
    // Counted in messages of the recording, those with commands alone included: a snapshot in
    // message 43 after one in message 40 has the age 3.
    const int32_t age = messageNumber - recording.lastSnapshotMessage;
    // After a game state, for a number that does not lie ahead, or when the old snapshot is too
    // far back, the snapshot is written whole, with 0 in place of the age.
    const bool delta = recording.deltaAllowed && age > 0 && age < PACKET_BACKUP;
    const std::vector<entityState_t> entities = CurrentEntities();

    MSG_WriteByte(message, svc_snapshot);
    MSG_WriteLong(message, cl.snap.serverTime);
    MSG_WriteByte(message, delta ? age : 0);
    MSG_WriteByte(message, cl.snap.flags);
    MSG_WriteByte(message, cl.snap.areaBytes);
    MSG_WriteData(message, std::span{cl.snap.areaMask}.first(cl.snap.areaBytes));
    // Player and entities must be written against the same base, since the one age above speaks
    // for both.
    MSG_WriteDeltaPlayerstate(message, delta ? &recording.lastPlayer : nullptr, cl.snap.player);
    WriteEntities(message,
                  delta ? std::span<const entityState_t>{recording.lastEntities} : std::span<const entityState_t>{},
                  entities);

    // Remembered only after the writing, because the delta above still read the former player and
    // entities. From here on this snapshot is the base for the next.
    recording.deltaAllowed = true;
    recording.lastSnapshotMessage = messageNumber;
    recording.lastPlayer = cl.snap.player;
    recording.lastEntities = entities;
}

bool StartsRecording() {
    if (Cmd_Argc() > 2) {
        Com_Printf("record <demoname>\n");
        return false;
    }
    // A second recording would take over the file and the state of the first. For a single-player
    // recording the refusal is silent.
    if (connection.recording.active) {
        if (!connection.recording.singlePlayer) Com_Printf("Already recording.\n");
        return false;
    }
    if (cls.state != CONN_ACTIVE) {
        Com_Printf("You must be in a level to record.\n");
        return false;
    }
    if (Cvar_IsOn(com.sv_running) && Cvar_GetIntegerValue("g_synchronousClients") == 0)
        Com_Printf("^3WARNING: You should set 'g_synchronousClients 1' for smoother demo recording\n");
    return true;
}

}  // namespace

void CL_Record_f() {
    const bool hasName = Cmd_Argc() == 2;
    if (!StartsRecording()) return;

    demoRecording_t& recording = connection.recording;
    recording.name = hasName ? ExplicitName(Cmd_Argv(1)) : AutomaticName();
    recording.explicitName = hasName;
    Com_Printf("recording to %s.\n", recording.name.c_str());

    recording.file = FS_FOpenFileWrite((recording.name + TEMPORARY_EXTENSION).c_str());
    // A reason left over from an earlier recording would make SaveRecording throw this one away.
    recording.failure.clear();
    if (!recording.file) {
        Com_Printf("ERROR: couldn't open.\n");
        recording.name.clear();
        return;
    }
    // Set before the game state is written: if that overflows, FinishRecord stops through
    // CL_StopRecording, which does nothing unless a recording is active.
    recording.active = true;
    recording.displayName = Str_TruncateMiddle(recording.name);
    recording.singlePlayer = Cvar_IsOn(Cvar_Get("ui_recordSPDemo", "0", 0));
    // While this is set, CL_AppendDemoMessage leaves live messages out. CL_RerecordDemoMessage
    // does not ask for it, so a copy of a playing demo begins at once.
    recording.waiting = true;
    recording.fitsLegacy = true;
    CL_WriteDemoGamestate(true);
}

void CL_StopRecord_f() {
    demoRecording_t& recording = connection.recording;
    if (recording.file) {
        WriteEndMarks();
        // Buffered bytes may fail only now, so the flush comes before SaveRecording judges the
        // result. The file is closed before it is renamed or removed, which Windows can refuse for
        // an open file.
        if (!FS_Flush(recording.file)) NoteFailure();
        recording.file.Close();
        SaveRecording();
    }
    // Reads active before the next line clears it; the command may also be given when nothing is
    // recorded.
    Com_Printf(recording.active ? "Stopped demo recording.\n" : "Not recording a demo.\n");
    recording.active = recording.singlePlayer = false;
}

void CL_StopRecording() {
    if (connection.recording.active) CL_StopRecord_f();
}

void CL_CompleteRecordName(const char*, int wordNumber) {
    if (wordNumber == 2) Field_CompleteFilename("demos", Str_FormatTemp(".dm_%d", PROTOCOL_LEGACY), true, FS_LIST_ANY);
}

void CL_WriteDemoGamestate(bool initial) {
    demoRecording_t& recording = connection.recording;
    std::vector<uint8_t> storage(MAX_MSGLEN);
    msg_t message;
    MSG_Init(message, storage);
    MSG_WriteLong(message, connection.reliableCommands.sequence);
    if (initial) {
        recording.messageCounter = 1;
        // Counts all commands so far as written, so that WriteServerCommands begins with the first
        // one that comes after the start.
        recording.lastWrittenCommand = connection.serverCommands.sequence;
    } else {
        WriteServerCommands(message);
    }
    // A snapshot from before the game state is no base for what follows, so the next one is
    // written whole.
    recording.deltaAllowed = false;

    MSG_WriteByte(message, svc_gamestate);
    MSG_WriteLong(message, connection.serverCommands.sequence);
    // Strings and baselines each carry their own number, so empty entries are simply left out.
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index) {
        const std::string_view text = cl.Configstring(index);
        if (text.empty()) continue;
        MSG_WriteByte(message, svc_configstring);
        MSG_WriteShort(message, index);
        MSG_WriteBigString(message, text);
    }
    for (int number = 0; number < MAX_GAME_ENTITIES; ++number) {
        if (!cl.hasBaseline[number]) continue;
        MSG_WriteByte(message, svc_baseline);
        MSG_WriteDeltaEntity(message, nullptr, &cl.baselines[number], true);
    }
    // Closes the list of strings and baselines; the second one below closes the message itself.
    MSG_WriteByte(message, svc_EOF);
    MSG_WriteLong(message, connection.clientNum);
    MSG_WriteLong(message, connection.checksumFeed);
    MSG_WriteByte(message, svc_EOF);

    const int32_t sequence = connection.playback.active ? recording.messageCounter : connection.serverMessageSequence;
    // The game state takes the number just before the message that follows. In a copy made from
    // playback the counter starts at 1, so the game state is 0 and the next message is 1.
    FinishRecord(message, Math_WrapSubtract(sequence, 1));
}

void CL_AppendDemoMessage(const msg_t& message, int bodyStart) {
    const demoRecording_t& recording = connection.recording;
    // Messages of a playing demo are left to CL_RerecordDemoMessage; written here as well, they
    // would be in the file twice.
    if (!recording.active || recording.waiting || connection.playback.active) return;
    WriteRecord(connection.serverMessageSequence, MSG_Bytes(message).subspan(bodyStart));
}

// A message of the demo that plays, as the recording should hold it. Unlike the server's messages it carries a
// snapshot only where the original did, so that the copy shows the same snapshots.
void CL_RerecordDemoMessage() {
    demoRecording_t& recording = connection.recording;
    if (!recording.active) return;
    // A game state is rebuilt as a whole and takes the place of the message. It does not raise
    // messageCounter, so the next message still gets the number that follows it.
    if (connection.messageContent & MESSAGE_GAMESTATE) {
        CL_WriteDemoGamestate(false);
        return;
    }
    // A message with neither a snapshot nor a command is left out before it takes a number, so the
    // copy's numbers have no gaps.
    if (!(connection.messageContent & (MESSAGE_SNAPSHOT | MESSAGE_COMMAND))) return;

    std::vector<uint8_t> storage(MAX_MSGLEN);
    msg_t message;
    MSG_Init(message, storage);
    MSG_WriteLong(message, connection.reliableCommands.sequence);
    WriteServerCommands(message);
    const int32_t sequence = recording.messageCounter++;
    // Gets the number of the record that it goes into, so that the age it writes counts the
    // messages of this file and not those of the demo that plays.
    if (connection.messageContent & MESSAGE_SNAPSHOT) WriteSnapshot(message, sequence);
    MSG_WriteByte(message, svc_EOF);
    FinishRecord(message, sequence);
}
