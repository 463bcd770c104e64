// The rules of the connection filter, and their text:
//
//     ip * "192.0.2.*" name != "guest" drop "Not from there."      each rule of a line holds the next
//     tld "XK" {
//         date "2030-01-01 00:00" drop                             until that date
//     }
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/services.h"

enum filterOperator_t {
    FILTER_DROP,  // an action
    FILTER_MATCH,
    FILTER_EQ,
    FILTER_NE,
    FILTER_LT,
    FILTER_LE,
    FILTER_GT,
    FILTER_GE,
};

// The keys that are not the user info's: the local time, and the name without colours.
constexpr std::string_view FILTER_DATE_KEY = "date";
constexpr std::string_view FILTER_NAME_KEY = "fname";

struct filterNode_t {
    filterOperator_t op = FILTER_DROP;
    std::string key;      // in lower case
    std::string value;    // for an action, its reason
    bool quoted = false;  // compared as text, else as integers
    std::vector<filterNode_t> children;
};

using filterRules_t = std::vector<filterNode_t>;

// None, with a message under `name`, for a text with an error.
std::optional<filterRules_t> SV_ParseFilter(const char* name, const char* text);

// A text that parses to the same rules. Those that lead to no action are left out.
std::string SV_WriteFilter(const filterRules_t& rules);

// A time as the rules compare it.
std::string SV_FilterDate(const localTime_t& time);

// The date after a duration: digits, then h, d, w or m (months), or nothing for minutes. None, with a message, for
// any other text.
std::optional<std::string> SV_FilterDateAfter(const localTime_t& start, std::string_view duration);
