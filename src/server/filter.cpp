/*
 * Decides whether a client may connect by walking a tree of rules, which `loaded` keeps beside the
 * path and status of the file they came from. SV_FilterCheck reads only that tree, so a change to
 * the file counts once SV_FilterUpdate has run. The two commands pass rule text through AddRules
 * to Update, which puts the parsed rules before the old ones, removes the expired, writes the file
 * and reads it back. A file that exists but cannot be read or parsed is not overwritten.
 */
#include "server/filter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/bytes.h"
#include "base/color.h"
#include "base/filter.h"
#include "base/print.h"
#include "common/state.h"
#include "filesystem/files.h"
#include "filesystem/paths.h"
#include "filesystem/search_path.h"
#include "platform/files.h"
#include "server/clients.h"
#include "server/filter_rules.h"
#include "server/operator.h"
#include "server/variables.h"

namespace {

constexpr const char* DEFAULT_REASON = "Banned.";
constexpr size_t MAX_CLEAN_NAME = 255;
constexpr size_t MAX_DATE_LENGTH = 23;

struct loadedFilter_t {
    filterRules_t rules;
    std::string path;  // empty while no file is loaded
    fileStatus_t status;
} loaded;

// What the rules are tested against.
struct subject_t {
    std::vector<infoPair_t> userinfo;
    std::string date;
};

localTime_t Now() {
    localTime_t time = {};
    Com_LocalTime(&time);
    return time;
}

std::string ValueOfKey(const subject_t& subject, std::string_view key) {
    if (key == FILTER_DATE_KEY) return subject.date;
    if (key != FILTER_NAME_KEY) return std::string{Info_TokenizedValue(subject.userinfo, key)};

    std::string name{Info_TokenizedValue(subject.userinfo, "name").substr(0, MAX_CLEAN_NAME)};
    return Str_CleanPrintable(name.data());
}

// "$limit" names a variable; a lone "$" and "$$x" do not, and are compared as they are written.
bool NamesVariable(std::string_view value) {
    return value.size() > 1 && value[0] == '$' && value[1] != '$';
}

bool SV_FilterNode(const filterNode_t& rule, const subject_t& subject) {
    const std::string actual = ValueOfKey(subject, rule.key);
    const char* wanted = NamesVariable(rule.value) ? Cvar_GetStringValue(rule.value.c_str() + 1) : rule.value.c_str();
    if (rule.op == FILTER_MATCH) return Com_WildcardMatch(wanted, actual);

    // Quoted values compare as text, whatever their case, and others as integers: 10 comes before
    // 9 as text but after it as a number. Dates work as text because their fixed layout sorts like
    // time.
    const auto order =
        rule.quoted ? Str_CaseCompare(actual.c_str(), wanted) <=> 0 : Str_ToInt(actual) <=> Str_ToInt(wanted);
    switch (rule.op) {
    case FILTER_EQ: return std::is_eq(order);
    case FILTER_NE: return std::is_neq(order);
    case FILTER_LT: return std::is_lt(order);
    case FILTER_LE: return std::is_lteq(order);
    case FILTER_GT: return std::is_gt(order);
    default: return std::is_gteq(order);
    }
}

// The first action behind rules that all hold, or null.
const filterNode_t* FindAction(const filterRules_t& rules, const subject_t& subject) {
    // Depth first, in file order. A rule that holds but leads to no action, such as a section
    // whose inner rules all fail, does not end the search: its next sibling is tried. The result
    // points into `rules` and is good until they change.
    for (const filterNode_t& node : rules) {
        if (node.op == FILTER_DROP) return &node;
        if (!SV_FilterNode(node, subject)) continue;
        if (const filterNode_t* action = FindAction(node.children, subject)) return action;
    }
    return nullptr;
}

// Takes out the rules whose date has passed, and those that held nothing else. Tells whether there were any.
bool RemoveExpired(filterRules_t& rules, const subject_t& today) {
    bool changed = false;
    filterRules_t kept;
    for (filterNode_t& node : rules) {
        // Only "date <" rules expire: past a fixed date that test fails for good, while "date >"
        // may still begin to hold. No other key is tested, so `today` needs no user info.
        const bool expired = node.key == FILTER_DATE_KEY && node.op == FILTER_LT && !SV_FilterNode(node, today);
        const bool thinned = !expired && RemoveExpired(node.children, today);
        changed |= expired || thinned;
        // If a tld rule holds only 'date "2030-01-01 00:00" drop', then from 2030 on the date rule
        // goes, and the tld rule, thinned to nothing, goes with it. A rule that was empty before
        // is not thinned and stays.
        if (!expired && !(thinned && node.children.empty())) kept.push_back(std::move(node));
    }
    rules = std::move(kept);
    return changed;
}

int CountNodes(const filterRules_t& rules) {
    int count = 0;
    for (const filterNode_t& node : rules) count += 1 + CountNodes(node.children);
    return count;
}

// Modules and the remote console can set the name, so it is held to the rules for any file that they write.
bool IsUsableName(const char* name) {
    if (*name == '\0') return false;
    if (!FS_HasTraversal(name) && FS_ExtensionAllowed(name, false)) return true;

    Com_Printf("^3WARNING: '%s' is not allowed as a filter file\n", name);
    return false;
}

std::optional<filterRules_t> ReadRules(const char* name, const std::string& path) {
    const File file = FS_Home_FOpenFileRead(name);
    if (!file) return std::nullopt;

    std::string text(file.Length(), '\0');
    // The parser takes a C string, so a zero byte would hide the rules after it, and the next
    // write would lose them.
    if (FS_Read(Bytes_OfWritableArray(text), file) != file.Length() || text.find('\0') != std::string::npos)
        return std::nullopt;
    return SV_ParseFilter(path.c_str(), text.c_str());
}

// Brings the rules up to date with the file. False when there is one that they do not reflect: it must not be replaced.
bool Load(const char* name) {
    const std::string path = FS_ComposeOSPath(FS_GetHomePath(), "", name);
    const auto status = Sys_StatFile(path);
    if (status && loaded.path == path && loaded.status == *status) return true;

    // Cleared before reading, so that older rules do not outlive a failed read.
    loaded = {};
    // A missing file is no obstacle: the list starts empty and Update may create the file.
    if (!status) return true;

    auto rules = ReadRules(name, path);
    if (!rules) {
        Com_Printf("^3WARNING: '%s' cannot be read as a filter; it is left as it is, and bans nobody\n", name);
        return false;
    }
    loaded = {std::move(*rules), path, *status};
    Com_Printf("...%i filter nodes loaded from '%s'\n", CountNodes(loaded.rules), name);
    return true;
}

void Update(const filterRules_t& newRules) {
    const std::string name = sv_vars.filter->text;
    const bool usable = IsUsableName(name.c_str());
    if (!usable) loaded = {};
    if (!usable || !Load(name.c_str())) {
        if (!newRules.empty()) Com_Printf("^3WARNING: the new rule has not been saved\n");
        return;
    }

    // In front, so that a new rule and its reason are found before older ones.
    loaded.rules.insert(loaded.rules.begin(), newRules.begin(), newRules.end());
    const bool expired = RemoveExpired(loaded.rules, {.date = SV_FilterDate(Now())});
    if (!expired && newRules.empty()) return;

    // When writing fails, the rules still hold until the file is next loaded.
    if (!FS_WriteFile(name.c_str(), Bytes_OfText(SV_WriteFilter(loaded.rules)))) {
        if (!newRules.empty()) Com_Printf("^3WARNING: the new rule has not been saved\n");
        return;
    }
    // Forgetting the path makes Load read what was just written. The tree then matches the text,
    // from which SV_WriteFilter leaves out rules without an action, and the new status spares the
    // next update a read.
    loaded = {};
    Load(name.c_str());
}

bool IsEnabled() {
    if (*sv_vars.filter->text != '\0') return true;
    Com_Printf("Filter system is not enabled.\n");
    SV_FilterUpdate();
    return false;
}

// False when the text was not taken.
bool AddRules(const char* text) {
    const auto rules = SV_ParseFilter("command", text);
    if (!rules || rules->empty()) return false;
    // Counts the top level only. A drop there has no condition above it and would refuse
    // everybody.
    if (std::ranges::count(*rules, FILTER_DROP, &filterNode_t::op) > 0) {
        Com_Printf("^3Standalone \"drop\" nodes is not allowed!\n");
        return false;
    }
    // Update only prints a message when saving fails. The text still counts as taken, so
    // SV_Filter_f goes on to drop the player.
    Update(*rules);
    return true;
}

// The player chose the value. Where the rules' syntax would read more into it, a wildcard stands in.
std::string ConditionFor(const char* key, std::string value) {
    // Judged before the value is altered. '$abc' becomes * "?abc" and 'a"b' becomes * "a?b". A
    // plain value gets no operator, which means equality, so a '*' in it stands only for itself.
    const bool isPlain = !NamesVariable(value) && value.find('"') == std::string::npos;
    if (NamesVariable(value)) value[0] = '?';
    std::ranges::replace(value, '"', '?');
    return Str_Format(isPlain ? " %s \"%s\"" : " %s * \"%s\"", key, value.c_str());
}

struct ban_t {
    std::string conditions;
    std::string date;
    std::string reason;
};

std::optional<std::string> ReadDate(std::string_view argument) {
    if (argument.starts_with('+')) return SV_FilterDateAfter(Now(), argument.substr(1));
    return std::string{argument.substr(0, MAX_DATE_LENGTH)};
}

// None, with a message, when the arguments are wrong.
std::optional<ban_t> ReadBan(const client_t& player) {
    ban_t ban;
    // Argument 1 is the player. The ++i in the chain below steps onto the value after "reason" or
    // "date", and the later branches read it there, so their order matters.
    for (int i = 2; i < Cmd_Argc(); ++i) {
        const char* word = Cmd_Argv(i);
        const bool isReason = Str_EqualNoCase(word, "reason");
        if (!isReason && !Str_EqualNoCase(word, FILTER_DATE_KEY)) {
            const char* value = Info_ValueForKey(player.userinfo, word);
            if (*value != '\0') ban.conditions += ConditionFor(word, value);
        } else if (++i == Cmd_Argc()) {
            Com_Printf(isReason ? "^3missing reason value\n" : "^3missing date value\n");
            return std::nullopt;
        } else if (isReason) {
            ban.reason = Cmd_Argv(i);
        } else if (const auto date = ReadDate(Cmd_Argv(i))) {
            ban.date = Str_Format(" date \"%s\"", date->c_str());
        } else {
            return std::nullopt;
        }
    }

    // Also when the player has none of the keys: a date alone would ban everybody.
    if (ban.conditions.empty()) ban.conditions = ConditionFor("ip", Info_ValueForKey(player.userinfo, "ip"));
    return ban;
}

}  // namespace

std::string SV_FilterCheck(const char* userinfo, const netadr_t& address) {
    if (loaded.rules.empty() || NET_AdrBytes(address).empty()) return "";

    const filterNode_t* action = FindAction(loaded.rules, {Info_Tokenize(userinfo), SV_FilterDate(Now())});
    if (!action) return "";
    // An empty result would let the client in, so a drop without a reason must get a text here.
    return action->value.empty() ? DEFAULT_REASON : action->value;
}

void SV_FilterUpdate() {
    Update({});
}

void SV_Filter_f() {
    if (!IsEnabled()) return;
    if (Cmd_Argc() < 2)
        return Com_Printf(
            "Usage: %s <id> [key1] [key2] ... [keyN] [date +<duration[h|d|w|m]>|<date> ] [reason <text>]\n"
            "Default key is \"ip\"\n"
            "Default duration unit is minutes, h(ours), d(ays), w(eeks), m(onths) suffixes can also be specified.\n",
            Cmd_Argv(0));

    client_t* player = SV_PlayerOfArgument();
    if (!player) return Com_Printf("Unknown client '%s'\n", Cmd_Argv(1));
    const auto ban = ReadBan(*player);
    if (!ban) return;

    const std::string action = ban->reason.empty() ? " drop" : Str_Format(" drop \"%s\"", ban->reason.c_str());
    const std::string rule = ban->conditions + ban->date + action;
    Com_DevPrintf("bancmd: `%s`\n", rule.c_str());
    if (AddRules(rule.c_str())) SV_DropPlayer(*player, ban->reason.empty() ? DEFAULT_REASON : ban->reason.c_str());
}

void SV_FilterCmd_f() {
    if (!IsEnabled()) return;
    if (Cmd_Argc() < 2) return Com_Printf("Usage: %s <filter format string>\n", Cmd_Argv(0));

    // The raw text still has its quotes, by which the parser tells text from integers.
    const char* word = Str_CaseFind(Cmd_RawText(), Cmd_Argv(0));
    AddRules(word + std::strlen(Cmd_Argv(0)));
}
