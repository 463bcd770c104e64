// The recovery point.
#pragma once

#include <exception>
#include <optional>

#include "engine/engine.h"

// The error that the work ends with, if any. A library's exception, such as running out of memory, counts as a drop.
inline std::optional<engineError_t> Com_CatchError(void (*work)()) {
    try {
        work();
        return std::nullopt;
    } catch (const engineError_t& error) {
        return error;
    } catch (const std::exception& exception) {
        return engineError_t{ERROR_DROP, exception.what()};
    }
}

// Runs the work. The clean-up after an error begins only when its stack has unwound.
inline void Com_RunWithRecovery(void (*work)()) {
    if (const auto error = Com_CatchError(work)) Com_HandleError(*error);
}
