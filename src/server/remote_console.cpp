// rcon: a console line from afar, and what it prints sent back.
#include <algorithm>
#include <cstring>

#include "base/print.h"
#include "common/redirect.h"
#include "common/state.h"
#include "server/requests.h"
#include "server/variables.h"

namespace {

constexpr size_t REPLY_SIZE = 1008;
constexpr rateRule_t WRONG_PASSWORD_RULE = {.burst = 10, .periodMsec = 1000};

struct {
    netadr_t replyAddress;  // not on the stack: the clean-up after an error sends the rest of the reply
    rateLimit_t wrongPasswords;
} console;

void BeginReply(const netadr_t& to) {
    console.replyAddress = to;
    Com_BeginRedirect(REPLY_SIZE, [](const char* text) {
        if (*text != '\0') NET_OutOfBandPrint(NS_SERVER, console.replyAddress, "print\n%s", text);
    });
}

// The time that it takes does not tell how much of a guess was right.
bool Opens(std::string_view guess, std::string_view password) {
    if (password.empty()) return false;

    size_t difference = guess.size() ^ password.size();
    for (size_t i = 0; i < guess.size(); ++i) difference |= guess[i] ^ password[i % password.size()];
    return difference == 0;
}

// What follows "rcon" and the password, with its quotes as they were sent.
std::string CommandOf(std::string_view line) {
    const auto skipWhile = [&](auto test) { line = {std::ranges::find_if_not(line, test), line.end()}; };
    const auto skip = [&](size_t count) { line.remove_prefix(std::min(count, line.size())); };

    skipWhile(Char_IsBlank);
    skip(std::strlen("rcon"));
    skipWhile(Char_IsBlank);
    if (line.starts_with('"')) {
        skip(1);
        skipWhile([](char c) { return c != '"'; });
        skip(1);
    } else {
        skipWhile([](char c) { return !Char_IsBlank(c); });
    }
    skipWhile(Char_IsBlank);
    return std::string{line};
}

void Refuse(const netadr_t& from) {
    if (SV_LimitExceeded(console.wrongPasswords, WRONG_PASSWORD_RULE)) {
        Com_DevPrintf("SVC_RemoteCommand: rate limit exceeded, dropping request\n");
        return;
    }

    Com_Printf("Bad rcon from %s: %s\n", NET_AdrToString(from), Cmd_ArgsFrom(2));
    BeginReply(from);
    const bool hasPassword = *sv_vars.rconPassword->text != '\0' || !com.secondRconPassword.empty();
    Com_Printf(hasPassword ? "Bad rconpassword.\n" : "No rconpassword set on the server.\n");
    Com_EndRedirect();
}

}  // namespace

void SVC_RemoteCommand(const netadr_t& from) {
    if (SV_AddressLimitExceeded(from, __func__)) return;

    const char* guess = Cmd_Argv(1);
    if (!Opens(guess, sv_vars.rconPassword->text) && !Opens(guess, com.secondRconPassword)) return Refuse(from);

    Com_Printf("Rcon from %s: %s\n", NET_AdrToString(from), Cmd_ArgsFrom(2));
    BeginReply(from);
    Cmd_ExecuteString(CommandOf(Cmd_RawText()).c_str());
    Com_EndRedirect();
}
