// Archives are kept for as long as their files stay the same: in memory across restarts, and in a file across runs.
#pragma once

#include <span>
#include <string>

#include "filesystem/pak.h"

constexpr size_t MAX_IDLE_READERS = 384;

// Forgets everything, as at the start of a run.
void FS_ResetPakCache();

// From the cache or from the file, marked as used; null when it is no archive.
pakRef_t FS_LoadPak(const std::string& osPath, int32_t checksumFeed);

// Each archive may keep one reader open while nobody uses it. Taking gives null when it has none.
zipReader_t FS_TakeIdleReader(const fsPak_t& pak);
void FS_PakLruPush(const fsPak_t& pak, zipReader_t reader);

// Before a start-up loads its archives: none is used yet, and the cache file is read if it has not been.
void FS_BeginPakCacheUse(const std::string& cacheFile);

// After it: drops the archives that were not used, and writes the file when enough has changed.
void FS_EndPakCacheUse(const std::string& cacheFile, std::span<const pakRef_t> searchOrder);
