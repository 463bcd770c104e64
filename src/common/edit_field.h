// A line being edited, with its completion and its history.
#pragma once

#include <cstdint>

constexpr int MAX_EDIT_LINE = 512;

struct editField_t {
    int cursor = 0;
    int scroll = 0;  // the first visible character
    int visibleWidth = 0;
    char buffer[MAX_EDIT_LINE] = {};
};

// Where a listing of files looks.
enum fsListFlag_t : uint32_t {
    FS_LIST_DIRS = 1,
    FS_LIST_PURE_PAKS = 2,    // archives; on a pure server, those on its list
    FS_LIST_ALL_PAKS = 4,     // also those that are not
    FS_LIST_IGNORE_PURE = 8,  // a pure server does not narrow the other flags
    FS_LIST_ANY = FS_LIST_DIRS | FS_LIST_PURE_PAKS | FS_LIST_ALL_PAKS,
};

// The width stays.
void Field_Clear(editField_t& field);

// Completes the last word as far as it is certain, and lists the choices when there are several.
void Field_AutoComplete(editField_t& field);

// For a command's completion function: what the last word of the field may be.
void Field_CompleteCommand(const char* text, bool doCommands, bool doVariables);
void Field_CompleteFilename(const char* directory, const char* extension, bool stripExtension, uint32_t listFlags);
void Field_CompleteKeyname();
void Field_CompleteKeyBinding(int key);
void Field_CompleteModelName();

// The completion of a command whose argument is a variable.
void Cvar_CompleteCvarName(const char* line, int wordNumber);

// Keeps the line, unless it repeats the last, and saves the history.
void Com_AddToHistory(const editField_t& field);

// Show an older or a newer line; false when there is none. Behind the newest the field is empty.
bool Com_HistoryPrev(editField_t& field);
bool Com_HistoryNext(editField_t& field);

// Forgets the history, which is loaded again at its next use.
void Com_ResetHistory();
