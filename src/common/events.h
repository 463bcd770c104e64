// The queue from the platform layer to the frame. Its stream is also the engine's clock, and can be journaled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum systemEventType_t : int32_t {
    SE_NONE,           // nothing waits; only the time counts
    SE_KEY,            // key number, and 1 for down
    SE_CHAR,           // character
    SE_MOUSE,          // motion in x and y
    SE_JOYSTICK_AXIS,  // axis and position
    SE_CONSOLE,        // a line in the payload
};

struct systemEvent_t {
    int32_t time = 0;
    systemEventType_t type = SE_NONE;
    int32_t value = 0;
    int32_t value2 = 0;
    std::string payload;
};

// The values of `journal`.
enum journalMode_t { JOURNAL_OFF, JOURNAL_RECORD, JOURNAL_REPLAY };

// Forgets the events that were read ahead.
void Com_ClearPushedEvents();

// From now on events also go to the journal, or come from it.
void Com_SetEventJournal(journalMode_t mode);

// A time of 0 is now. Mouse motion is merged; a full queue loses its oldest event.
void Sys_QueEvent(int time, systemEventType_t type, int value, int value2, std::string_view payload = {});

// The next event for the frame; SE_NONE when nothing waits.
systemEvent_t Com_GetEvent();

// The time as the event stream has it, so that a replay sees the recorded clock. Events on the way are kept.
int Com_Milliseconds();
