/*
 * Collects platform input in one queue and hands it to the frame one event at a time, with a
 * second queue for events met while only the time was wanted. Events pass through the journal step
 * on their way out of the first queue, where they are recorded or replaced by recorded ones. What
 * lies in the second queue has been through that step already, so it is served first and never
 * journaled again. An event of type SE_NONE means that the stream is empty for now and carries the
 * time.
 */
#include "common/events.h"

#include <deque>

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/hooks.h"
#include "platform/system.h"

namespace {

constexpr size_t MAX_QUEUED_EVENTS = 128;
constexpr size_t MAX_PUSHED_EVENTS = 256;
constexpr uint32_t MAX_PAYLOAD = 0x10000;

constexpr const char* EVENT_NAMES[] = {"SE_NONE", "SE_KEY", "SE_CHAR", "SE_MOUSE", "SE_JOYSTICK_AXIS", "SE_CONSOLE"};

// An event in journal.dat. Its payload follows, terminator included.
struct journalRecord_t {
    // Records are written as raw memory, so the order and widths of these fields are the file
    // format. Five fields of 4 bytes make 20, and the unused 12 fill up the 32 asserted below.
    int32_t time;
    systemEventType_t type;
    int32_t value;
    int32_t value2;
    uint32_t payloadLength;
    uint8_t unused[12];
};
static_assert(sizeof(journalRecord_t) == 32);

struct {
    std::deque<systemEvent_t> queued;
    std::deque<systemEvent_t> pushed;  // read ahead by Com_Milliseconds
    bool overflowReported = false;
    journalMode_t journal = JOURNAL_OFF;
} events;

// The queue must not be empty.
systemEvent_t TakeOldest(std::deque<systemEvent_t>& queue) {
    systemEvent_t event = std::move(queue.front());
    queue.pop_front();
    return event;
}

systemEvent_t Com_GetSystemEvent() {
    if (!events.queued.empty()) return TakeOldest(events.queued);

    // Pumping may fill the queue through Sys_QueEvent, and a console line joins behind that input.
    // Only if both bring nothing is the bare time returned.
    com_hooks.pumpMessages();
    const int time = Sys_Milliseconds();
    if (const char* line = com_hooks.consoleInput()) Sys_QueEvent(time, SE_CONSOLE, 0, 0, line);
    return events.queued.empty() ? systemEvent_t{time} : TakeOldest(events.queued);
}

systemEvent_t Replay() {
    // Live input is still pumped, then thrown away, so that nothing but the journal reaches the
    // frame.
    com_hooks.pumpMessages();
    events.queued.clear();

    journalRecord_t record = {};
    // The length is checked before the string is made, so a damaged record cannot ask for a huge
    // allocation.
    const bool hasRecord = com_hooks.readJournal(Bytes_OfWritableRecord(record)) && record.payloadLength <= MAX_PAYLOAD;
    std::string payload(hasRecord ? record.payloadLength : 0, '\0');
    if (!hasRecord || !com_hooks.readJournal(Bytes_OfWritableArray(payload))) {
        Com_Error(ERROR_FATAL, "Error reading from journal file");
    }
    return {record.time, record.type, record.value, record.value2, std::string{Str_FromField(payload)}};
}

void Record(const systemEvent_t& event) {
    // An empty payload takes no bytes at all, while "map" takes 4 with its terminator.
    const size_t length = event.payload.empty() ? 0 : event.payload.size() + 1;
    const journalRecord_t record = {event.time, event.type, event.value, event.value2, static_cast<uint32_t>(length)};
    if (!com_hooks.writeJournal(Bytes_OfRecord(record)) ||
        !com_hooks.writeJournal(Bytes_OfText({event.payload.c_str(), length}))) {
        Com_Error(ERROR_FATAL, "Error writing to journal file");
    }
}

systemEvent_t Com_GetJournaledEvent() {
    if (events.journal == JOURNAL_REPLAY) return Replay();

    systemEvent_t event = Com_GetSystemEvent();
    if (events.journal == JOURNAL_RECORD) Record(event);
    return event;
}

void Com_PushEvent(systemEvent_t event) {
    const bool full = events.pushed.size() == MAX_PUSHED_EVENTS;
    if (full && !events.overflowReported) Com_Printf("WARNING: Com_PushEvent overflow\n");
    // One warning per run of overflows: the next push that finds room arms it again.
    events.overflowReported = full;

    if (full) events.pushed.pop_front();
    events.pushed.push_back(std::move(event));
}

}  // namespace

void Com_ClearPushedEvents() {
    events.pushed.clear();
}

void Com_SetEventJournal(journalMode_t mode) {
    events.journal = mode;
}

void Sys_QueEvent(int time, systemEventType_t type, int value, int value2, std::string_view payload) {
    if (time == 0) time = Sys_Milliseconds();

    // Only the newest event is merged into, so motion never moves across a key press. Motion of
    // (3,1) followed by (2,-4) becomes (5,-3) with the later time.
    if (type == SE_MOUSE && !events.queued.empty() && events.queued.back().type == SE_MOUSE) {
        systemEvent_t& last = events.queued.back();
        last = {time, SE_MOUSE, Math_WrapAdd(last.value, value), Math_WrapAdd(last.value2, value2)};
        return;
    }

    if (events.queued.size() == MAX_QUEUED_EVENTS) {
        // The cast turns a negative type into a huge number, so one comparison covers both ends of
        // the table.
        const char* name = static_cast<size_t>(type) < std::size(EVENT_NAMES) ? EVENT_NAMES[type] : "SE_UNKNOWN";
        Com_Printf("Sys_QueEvent(type=%s,keys=(%i,%i),time=%i): overflow\n", name, value, value2, time);
        events.queued.pop_front();
    }
    events.queued.push_back({time, type, value, value2, std::string{payload}});
}

systemEvent_t Com_GetEvent() {
    return events.pushed.empty() ? Com_GetJournaledEvent() : TakeOldest(events.pushed);
}

int Com_Milliseconds() {
    // Reads until the stream runs dry, since only SE_NONE carries the clock. Going through
    // Com_GetEvent instead would fetch the pushed events again and never end.
    for (;;) {
        systemEvent_t event = Com_GetJournaledEvent();
        if (event.type == SE_NONE) return event.time;
        Com_PushEvent(std::move(event));
    }
}
