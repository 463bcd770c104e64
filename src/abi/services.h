// The numbers and records of the services that every module has: files, the command buffer and the calendar.
#pragma once

#include <stdint.h>

// 1 to 63; 0 is none.
using fileHandle_t = int32_t;

enum fsOpenMode_t : int32_t { FS_MODE_READ, FS_MODE_WRITE, FS_MODE_APPEND, FS_MODE_APPEND_SYNC };

enum fsSeekOrigin_t : int32_t { FS_ORIGIN_CURRENT, FS_ORIGIN_END, FS_ORIGIN_START };

enum execWhen_t : int32_t { EXEC_NOW, EXEC_INSERT, EXEC_APPEND };

struct localTime_t {
    int32_t second;
    int32_t minute;
    int32_t hour;
    int32_t dayOfMonth;  // from 1
    int32_t month;       // from 0
    int32_t yearsSince1900;
    int32_t dayOfWeek;  // 0 is Sunday
    int32_t dayOfYear;  // from 0
    int32_t daylightSaving;
};
static_assert(sizeof(localTime_t) == 36);
