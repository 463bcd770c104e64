// Keeping a variable's value within its kind and range.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/path.h"
#include "base/print.h"
#include "base/text.h"
#include "common/cvar_table.h"

namespace {

struct verdict_t {
    std::string value;
    std::string complaint;  // empty for a value that was fine
    // Only shortens the warning: no new value is named when the old one stays. The text to use is
    // in value either way.
    bool keepsCurrent = false;
};

// Looks at the spelling and not at the amount: "5.0" and "+5" both fail, and JudgeNumber then
// replaces them with what Str_ToInt reads.
bool IsInteger(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    return std::ranges::all_of(text, Char_IsDigit);
}

verdict_t JudgeNumber(const cvar_t& var, const char* value) {
    // NaN would pass every bound, and an infinity read as 0.
    if (!Str_IsFloat(value) || !std::isfinite(std::strtof(value, nullptr)))
        return {var.defaultText, " must be numeric"};

    verdict_t verdict = {value};
    const bool integral = var.validation == VALIDATE_INTEGER;
    if (integral && !IsInteger(value)) verdict = {std::to_string(Str_ToInt(value)), " must be integral"};

    // Whole numbers are compared as int because a float cannot tell 16777217 from 16777216.
    const auto isLess = [integral](const char* a, const char* b) {
        return integral ? Str_ToInt(a) < Str_ToInt(b) : Str_ToFloatFinite(a) < Str_ToFloatFinite(b);
    };
    const bool tooLow = var.minText && isLess(value, var.minText);
    const bool tooHigh = var.maxText && isLess(var.maxText, value);
    if (!tooLow && !tooHigh) return verdict;

    // The bound replaces the value in its own spelling. For an integer with a maximum of 8, "9.5"
    // becomes "8", and the complaint reads " must be integral and is out of range (max '8')".
    verdict.value = tooLow ? var.minText : var.maxText;
    if (!verdict.complaint.empty()) verdict.complaint += " and";
    verdict.complaint += Str_Format(" is out of range (%s '%s')", tooLow ? "min" : "max", verdict.value.c_str());
    return verdict;
}

verdict_t JudgeDirectory(const cvar_t& var, const char* value) {
    if (!Path_IsInvalidDirName(value)) return {value};

    // The current text may itself break the rule, so it is tested before it is kept; otherwise the
    // default takes over.
    const bool keepsCurrent = !Path_IsInvalidDirName(var.text);
    return {keepsCurrent ? var.text : var.defaultText, " contains invalid patterns", keepsCurrent};
}

}  // namespace

std::string Cvar_Validate(const cvar_t& var, const char* value, bool warn) {
    if (var.validation == VALIDATE_NONE) return value;

    const verdict_t verdict = var.validation == VALIDATE_DIRNAME ? JudgeDirectory(var, value) : JudgeNumber(var, value);
    if (warn && !verdict.complaint.empty()) {
        const std::string outcome = verdict.keepsCurrent ? "" : Str_Format(", setting to '%s'", verdict.value.c_str());
        Com_Printf("WARNING: cvar '%s'%s%s\n", var.name, verdict.complaint.c_str(), outcome.c_str());
    }
    return verdict.value;
}
