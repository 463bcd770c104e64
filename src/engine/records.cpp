/*
 * Passes printed text to a redirection, or to the consoles and the log, and opens the journal
 * files that events and file data are recorded to or replayed from. One shared record holds the
 * handles of all these files. The log opens by itself, at the first text that arrives with logfile
 * on and the file system up, while the journal is opened by an explicit call during start-up.
 */
#include "engine/records.h"

#include <ctime>
#include <utility>

#include "base/bytes.h"
#include "base/print.h"
#include "client/client.h"
#include "common/events.h"
#include "common/hooks.h"
#include "common/redirect.h"
#include "common/state.h"
#include "filesystem/files.h"
#include "filesystem/search_path.h"
#include "platform/host.h"

namespace {

constexpr const char* LOG_FILE = "yconsole.log";

// The bits of `logfile` less one.
enum logMode_t { LOG_SYNCED = 1, LOG_APPEND = 2 };

struct {
    fileHandle_t log = 0;
    // False while the log is being opened, and for good once it has been closed.
    bool mayOpenLog = true;
    bool writingLog = false;
    fileHandle_t eventJournal = 0;
    fileHandle_t dataJournal = 0;
} records;

void OpenLog() {
    // A logfile of 1 gives 0, a buffered log that starts afresh; 2 writes unbuffered, 3 appends,
    // and 4 does both.
    const int mode = com.logfile->intValue - 1;
    // A message printed during the opening comes back to WriteToLog, which must not try to open
    // the log again.
    records.mayOpenLog = false;
    records.log = (mode & LOG_APPEND ? FS_FOpenFileAppend(LOG_FILE) : FS_FOpenFileWrite(LOG_FILE)).Release();

    if (records.log) {
        if (mode & LOG_SYNCED) FS_SetUnbuffered(records.log);
        char date[32];
        const std::time_t now = std::time(nullptr);
        std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y\n", std::localtime(&now));
        // The handle is already set, so this line reaches the log ahead of the text that caused
        // the opening.
        Com_Printf("logfile opened on %s\n", date);
    } else {
        Com_Printf("Opening %s failed!\n", LOG_FILE);
        // Without this, each further text would try the opening again, since mayOpenLog is
        // restored below.
        Cvar_Set("logfile", "0");
    }
    records.mayOpenLog = true;
}

// A failed write prints a message, which must not be written in turn.
void WriteToLog(const char* text) {
    if (!Cvar_IsOn(com.logfile) || !FS_IsInitialized() || records.writingLog) return;
    if (!records.log && records.mayOpenLog) OpenLog();
    if (!records.log) return;

    records.writingLog = true;
    FS_Write(Bytes_OfText(text), records.log);
    records.writingLog = false;
}

File OpenJournalFile(const char* name, journalMode_t mode) {
    return mode == JOURNAL_RECORD ? FS_FOpenFileWrite(name) : FS_FOpenFileRead(name, true);
}

void UseJournal(fileHandle_t eventJournal, fileHandle_t dataJournal, journalMode_t mode) {
    // The new handle is in place before the old file closes, so nothing that runs during the close
    // finds a stale one.
    FS_FCloseFile(std::exchange(records.eventJournal, eventJournal));
    FS_FCloseFile(std::exchange(records.dataJournal, dataJournal));
    Com_SetEventJournal(mode);
    FS_SetDataJournal(dataJournal, mode);
}

}  // namespace

void Com_RouteText(const char* text) {
    if (Com_RedirectText(text)) return;

    if (!Cvar_IsOn(com.dedicated)) CL_ConsolePrint(text);
    Sys_Print(text);
    WriteToLog(text);
}

void Com_OpenJournal() {
    const auto mode = static_cast<journalMode_t>(com.journal->intValue);
    if (mode == JOURNAL_OFF) return;

    Com_Printf(mode == JOURNAL_RECORD ? "Journaling events\n" : "Replaying journaled events\n");
    File eventJournal = OpenJournalFile("journal.dat", mode);
    File dataJournal = OpenJournalFile("journaldata.dat", mode);
    // It takes both files: the record and the hooks stay untouched unless each of them has opened.
    if (!eventJournal || !dataJournal) {
        Cvar_Set("journal", "0");
        Com_Printf("Couldn't open journal files\n");
        return;
    }

    com_hooks.readJournal = [](std::span<uint8_t> bytes) {
        // A short read counts as failure. cmp_equal compares by value whatever the signedness, so
        // a negative count could not pass for a large size.
        return std::cmp_equal(FS_Read(bytes, records.eventJournal), bytes.size());
    };
    com_hooks.writeJournal = [](std::span<const uint8_t> bytes) {
        return std::cmp_equal(FS_Write(bytes, records.eventJournal), bytes.size());
    };
    UseJournal(eventJournal.Release(), dataJournal.Release(), mode);
}

void Com_CloseLogAndJournal() {
    FS_FCloseFile(std::exchange(records.log, 0));
    records.mayOpenLog = false;
    UseJournal(0, 0, JOURNAL_OFF);
}
