/*
 * Turns rule text into a tree and back, and makes date texts that sort like the times they stand
 * for. Parsing is recursive: ParseList reads a key, ParseCondition its operator and value, and
 * ParseChildren calls ParseList again for what follows, either the rest of the line or a section
 * in braces. One token can be put back for the next reader. A step that fails reports it and
 * returns false, and SV_ParseFilter then discards the partial tree.
 */
#include "server/filter_rules.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/parse.h"
#include "base/print.h"
#include "base/text.h"

namespace {

constexpr int MAX_DEPTH = 256;
constexpr size_t MAX_KEY_LENGTH = 255;
constexpr size_t MAX_REASON_LENGTH = 999;

struct operatorSpelling_t {
    filterOperator_t op;
    tokenType_t token;
    const char* text;
};

// The parser searches this by token, the writer by operator. The writer uses what it finds
// unchecked, so every operator except FILTER_DROP needs an entry. The trailing space separates it
// from the value.
constexpr operatorSpelling_t OPERATORS[] = {
    {FILTER_MATCH, TK_STAR, "* "}, {FILTER_EQ, TK_EQ, "== "}, {FILTER_NE, TK_NE, "!= "}, {FILTER_LT, TK_LT, "< "},
    {FILTER_LE, TK_LE, "<= "},     {FILTER_GT, TK_GT, "> "},  {FILTER_GE, TK_GE, ">= "},
};

// Parser and writer share this: an operator left out of the text must be read back as the same
// one.
filterOperator_t DefaultOperator(std::string_view key) {
    return key == FILTER_DATE_KEY ? FILTER_LT : FILTER_EQ;
}

struct token_t {
    bool Is(std::string_view punctuation) const { return type == TK_PUNCT && text == punctuation; }
    bool EndsLine() const { return type == TK_NEWLINE || type == TK_EOF; }

    tokenType_t type;
    std::string text;
};

struct parser_t {
    const char* cursor;
    std::optional<token_t> putBack;
};

// A line break that was put back is dropped when the caller skips line breaks; any other token put
// back is returned first.
token_t Next(parser_t& parser, bool skipLineBreaks) {
    const auto putBack = std::exchange(parser.putBack, std::nullopt);
    if (putBack && !(skipLineBreaks && putBack->type == TK_NEWLINE)) return *putBack;

    const typedToken_t token = Parse_NextTypedToken(parser.cursor, skipLineBreaks);
    return {token.type, token.text};
}

// Always false, for the step that fails to return.
bool Fail(const std::string& message) {
    // The message may quote the rule text, so it must not serve as the format itself.
    Parse_Error("%s", message.c_str());
    return false;
}

bool ParseList(parser_t& parser, filterRules_t& list, int depth, bool inSection);

bool ParseReason(parser_t& parser, filterNode_t& action) {
    const token_t token = Next(parser, false);
    if (token.type == TK_STRING)
        action.value = token.text.substr(0, MAX_REASON_LENGTH);
    else if (token.EndsLine() || token.Is("}"))
        parser.putBack = token;
    else
        return Fail(Str_Format("unexpected '%s'", token.text.c_str()));
    return true;
}

bool ParseCondition(parser_t& parser, filterNode_t& rule) {
    token_t token = Next(parser, false);
    rule.op = DefaultOperator(rule.key);
    if (const auto* spelling = std::ranges::find(OPERATORS, token.type, &operatorSpelling_t::token);
        spelling != std::end(OPERATORS)) {
        rule.op = spelling->op;
        token = Next(parser, false);
    }

    rule.value = token.text;
    rule.quoted = token.type == TK_STRING;
    if (rule.quoted) return true;
    if (token.type != TK_WORD || rule.op == FILTER_MATCH)
        return Fail(Str_Format("expecting value for key '%s' instead of '%s'", rule.key.c_str(), token.text.c_str()));
    // Without quotes these would be compared as integers, which cannot order dates or tell names
    // apart.
    if (rule.key == FILTER_DATE_KEY || rule.key == FILTER_NAME_KEY)
        return Fail(Str_Format("expecting quoted string with '%s' key", rule.key.c_str()));
    return true;
}

bool ParseChildren(parser_t& parser, filterNode_t& rule, int depth) {
    // Chains count as well as sections, since each rule of a line is one level deeper. The 257th
    // nested rule fails, which bounds the recursion here and in every later walk of the tree.
    if (depth > MAX_DEPTH) return Fail("rules are nested too deeply");

    const token_t token = Next(parser, false);
    if (token.type == TK_WORD) {
        parser.putBack = token;
        return ParseList(parser, rule.children, depth, false);
    }
    // The opening brace may stand on a later line. Nothing else may follow a condition that ends
    // its line.
    if (token.EndsLine() && !Next(parser, true).Is("{")) return Fail("expecting new section/action node");
    return !(token.EndsLine() || token.Is("{")) || ParseList(parser, rule.children, depth, true);
}

// A section, or the rest of a line. The end of a line ends every chain on it, so it is left for the callers too.
bool ParseList(parser_t& parser, filterRules_t& list, int depth, bool inSection) {
    for (;;) {
        const token_t token = Next(parser, inSection);
        if (token.EndsLine()) {
            // In 'a 1 b 2 drop' the innermost list meets the line break first and puts it back,
            // then the list above does the same, until the enclosing section skips it.
            parser.putBack = token;
            return true;
        }
        // A brace closes only a section that was opened and is not empty. At the top level it is
        // an error.
        if (token.Is("}") && inSection && depth > 0 && !list.empty()) return true;
        if (token.type != TK_WORD) return Fail(Str_Format("unexpected key/action '%s'", token.text.c_str()));

        // The reference stays valid during the nested calls, because they add to node.children and
        // not to `list`. A new node is already a FILTER_DROP, so "drop" sets no operator.
        filterNode_t& node = list.emplace_back();
        if (Str_EqualNoCase(token.text, "drop")) {
            if (!ParseReason(parser, node)) return false;
            continue;
        }
        node.key = Str_Lowered(token.text).substr(0, MAX_KEY_LENGTH);
        if (!ParseCondition(parser, node) || !ParseChildren(parser, node, depth + 1)) return false;
    }
}

std::string Quoted(const std::string& text) {
    return '"' + text + '"';
}

std::string WriteList(const filterRules_t& list, size_t depth) {
    const std::string indent(depth, '\t');
    std::string text;
    for (const filterNode_t& node : list) {
        if (node.op == FILTER_DROP) {
            text += indent + (node.value.empty() ? "drop" : "drop " + Quoted(node.value)) + '\n';
            continue;
        }

        const std::string children = WriteList(node.children, depth + 1);
        // A condition with nothing after it would not parse again.
        if (children.empty()) continue;

        text += indent + node.key + ' ';
        if (node.op != DefaultOperator(node.key))
            text += std::ranges::find(OPERATORS, node.op, &operatorSpelling_t::op)->text;
        text += node.quoted ? Quoted(node.value) : node.value;
        text.append(" {\n").append(children).append(indent).append("}\n");
    }
    return text;
}

namespace chrono = std::chrono;

constexpr chrono::year LAST_YEAR{9999};  // a fifth digit would sort before all dates

// The last day of a month stays the last. For that, February ends on the 28th in every year.
chrono::year_month_day AddMonths(chrono::year_month_day date, int64_t count) {
    const chrono::year_month month = date.year() / date.month() + chrono::months{count};
    const chrono::day oldLast =
        date.month() == chrono::February ? chrono::day{28} : (date.year() / date.month() / chrono::last).day();
    const chrono::day newLast = (month / chrono::last).day();
    // January 31 plus one month gives February 28, or 29 in a leap year; January 30 gives 28 or 29
    // too. February 28 plus one month gives March 31.
    return month / (date.day() >= oldLast ? newLast : std::min(date.day(), newLast));
}

std::optional<chrono::minutes> MinutesOfUnit(char suffix) {
    switch (Char_ToLower(suffix)) {
    case '\0': return chrono::minutes{1};
    case 'h': return chrono::hours{1};
    case 'd': return chrono::days{1};
    case 'w': return chrono::weeks{1};
    default: return std::nullopt;
    }
}

std::string DateText(chrono::sys_time<chrono::minutes> time) {
    // Later times become 9999-12-31 23:59, which keeps the year at four digits.
    time = std::min(time, chrono::sys_days{LAST_YEAR / chrono::December / 31} + chrono::days{1} - chrono::minutes{1});
    const auto day = chrono::floor<chrono::days>(time);
    const chrono::year_month_day date{day};
    const auto minutes = static_cast<int>((time - day).count());
    return Str_Format("%04i-%02u-%02u %02i:%02i", int{date.year()}, unsigned{date.month()}, unsigned{date.day()},
                      minutes / 60, minutes % 60);
}

chrono::year_month_day DayOf(const localTime_t& time) {
    return chrono::year{time.yearsSince1900 + 1900} / (time.month + 1) / time.dayOfMonth;
}

chrono::minutes TimeOfDay(const localTime_t& time) {
    return chrono::hours{time.hour} + chrono::minutes{time.minute};
}

}  // namespace

std::optional<filterRules_t> SV_ParseFilter(const char* name, const char* text) {
    Parse_BeginText(name);
    parser_t parser = {text};
    filterRules_t rules;
    if (!ParseList(parser, rules, 0, true)) return std::nullopt;
    return rules;
}

std::string SV_WriteFilter(const filterRules_t& rules) {
    return WriteList(rules, 0);
}

std::string SV_FilterDate(const localTime_t& time) {
    // The local clock's fields are put on the sys_time scale only to calculate with them; no time
    // zone is applied.
    return DateText(chrono::sys_days{DayOf(time)} + TimeOfDay(time));
}

std::optional<std::string> SV_FilterDateAfter(const localTime_t& start, std::string_view duration) {
    if (duration.empty() || !Char_IsDigit(duration[0]) || duration[0] == '0') {
        Com_Printf("expecting integer value for duration\n");
        return std::nullopt;
    }

    // Any count that reaches beyond the last year will do for a greater one.
    constexpr int64_t MAX_COUNT = 10'000'000'000;
    // Months have their own, lower cap of 119988, because the year must stay within what
    // chrono::year can hold before DateText cuts it back.
    constexpr int64_t MAX_MONTHS = 12 * int{LAST_YEAR};
    int64_t count = 0;
    // Capped at each digit, so the count cannot overflow. Even 10^10 weeks are about 10^14
    // minutes, which fits, and 10^10 minutes are already some 19000 years.
    for (; !duration.empty() && Char_IsDigit(duration[0]); duration.remove_prefix(1))
        count = std::min(count * 10 + (duration[0] - '0'), MAX_COUNT);

    const char suffix = duration.empty() ? '\0' : duration[0];
    if (Char_ToLower(suffix) == 'm')
        return DateText(chrono::sys_days{AddMonths(DayOf(start), std::min(count, MAX_MONTHS))} + TimeOfDay(start));
    if (const auto unit = MinutesOfUnit(suffix))
        return DateText(chrono::sys_days{DayOf(start)} + TimeOfDay(start) + count * *unit);

    Com_Printf("^3unsupported date suffix '%c'\n", suffix);
    return std::nullopt;
}
