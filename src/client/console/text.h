// What the console has been told: a ring of wrapped lines with a colour to each character. It lasts for the whole run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The time and a blank.
constexpr int TIMESTAMP_COLUMNS = 9;

struct consoleCell_t {
    char character;
    uint8_t color;
};

// Lines are numbered from the first that was ever printed.
struct consoleExtent_t {
    int oldest;
    int newest;
    int shown;  // at the bottom of the panel
};

consoleExtent_t Con_Extent();

// The line must lie within the extent.
std::span<const consoleCell_t> Con_Line(int number);

// When a recent line was printed, in real time; none for one that is not to be shown as a notify line.
std::optional<int> Con_NotifyTime(int number);

// Wraps from now on to fit the window. The lines that exist are cut, not wrapped anew.
void Con_CheckResize();

// How many small characters fit between the window's margins.
int Con_ColumnsOfWindow();

void Con_ClearText();

// Makes con_timestamp and the filters, and lets go of them.
void Con_InitText();
void Con_ShutdownText();

bool Con_HasTimestamps();

// The local time of day, and the date.
std::string Con_ClockText();
std::string Con_DateText();
