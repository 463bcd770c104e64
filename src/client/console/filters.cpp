/*
 * Holds ten regular expressions, each the value of a cvar, and tells whether a printed text
 * matches one of them. Con_InitFilters makes the cvars, the compiled patterns and the match data
 * that Con_IsFiltered needs. Con_IsFiltered then recompiles a changed pattern before it matches.
 * Compiling may print a report, and that print can come back into Con_IsFiltered.
 */
#include "client/console/filters.h"

#include <pcre2.h>

#include <algorithm>
#include <memory>

#include "base/color.h"
#include "base/print.h"
#include "base/text.h"
#include "client/variables.h"

namespace {

constexpr int FILTER_COUNT = 10;
constexpr size_t LIBRARY_TEXT_SIZE = 256;

struct libraryFree_t {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
    void operator()(pcre2_match_data* match) const { pcre2_match_data_free(match); }
};

struct filter_t {
    cvar_t* pattern = nullptr;
    std::unique_ptr<pcre2_code, libraryFree_t> code;
};

struct {
    cvar_t* enabled = nullptr;
    std::array<filter_t, FILTER_COUNT> list;
    // One block serves all the patterns: Matches uses only the return value, so nothing in it has
    // to outlast a call.
    std::unique_ptr<pcre2_match_data, libraryFree_t> match;
} filters;

PCRE2_SPTR AsLibraryText(const char* text) {
    return reinterpret_cast<PCRE2_SPTR>(text);
}

// The report comes back through the filters, so this one is marked as done before it.
void Compile(filter_t& filter) {
    filter.pattern->modified = false;
    filter.code.reset();
    // An empty expression would match every text, so it gets no code, which Matches answers with
    // false.
    if (*filter.pattern->text == '\0') return;

    int error = 0;
    PCRE2_SIZE offset = 0;
    filter.code.reset(
        pcre2_compile(AsLibraryText(filter.pattern->text), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr));
    if (filter.code) return;

    char reason[LIBRARY_TEXT_SIZE] = "";
    pcre2_get_error_message(error, reinterpret_cast<PCRE2_UCHAR*>(reason), sizeof reason);
    Com_Printf("^3Failed to compile %s at character %i: %s\n", filter.pattern->name, static_cast<int>(offset), reason);
    Cvar_Set(filter.pattern->name, "");
}

// The match data keeps no groups: the library then answers 0 for a match with groups, which is still a match.
bool Matches(const filter_t& filter, const char* text) {
    // A negative answer means no match or an error; either way the text is let through.
    return filter.code && pcre2_match(filter.code.get(), AsLibraryText(text), PCRE2_ZERO_TERMINATED, 0, 0,
                                      filters.match.get(), nullptr) >= 0;
}

}  // namespace

void Con_InitFilters() {
    filters.match.reset(pcre2_match_data_create(1, nullptr));
    for (int i = 0; i < FILTER_COUNT; ++i) {
        filters.list[i].pattern = Cvar_Get(Str_Format("con_filter%i", i).c_str(), "", CVAR_ARCHIVE_CHANGED);
        Compile(filters.list[i]);
    }
    // Fetched after the loop, so that a switch that is on implies ten existing patterns;
    // Con_IsFiltered follows their pointers without a test.
    filters.enabled = Cvar_Get("con_filter", "0", CVAR_ARCHIVE_CHANGED);
}

void Con_ShutdownFilters() {
    // Frees the compiled patterns and the match data through libraryFree_t, and forgets the cvars
    // without removing them.
    filters = {};
}

bool Con_IsFiltered(const char* text) {
    if (!Cvar_IsOn(filters.enabled)) return false;

    for (filter_t& filter : filters.list) {
        if (filter.pattern->modified) Compile(filter);
    }

    char plain[MAX_PRINT_TEXT];
    // The caller's text stays as it is; the copy of "^1err^7or" is matched as "error".
    Y_strncpyz(plain, text);
    Str_StripColors(plain);
    return std::ranges::any_of(filters.list, [&plain](const filter_t& filter) { return Matches(filter, plain); });
}

void Con_PrintFilterVersion_f() {
    char version[LIBRARY_TEXT_SIZE] = "";
    pcre2_config(PCRE2_CONFIG_VERSION, version);
    Com_Printf("%s\n", version);
}
