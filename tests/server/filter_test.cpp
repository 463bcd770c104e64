/*
 * Runs the server's player filter from rule text to refusal. Rules reach it as a file named by
 * sv_filter, which the fixture writes and has loaded, or through the console commands filter and
 * filtercmd on a running server. The tests then look at three results: the refusal text for a
 * given userinfo, the contents of the filter file afterwards, and what players hear or get back
 * when they connect. Date arithmetic is tested by itself, without a server.
 */
#include "server/filter.h"

#include <gmock/gmock.h>

#include "base/text.h"
#include "common/cvar.h"
#include "server/filter_rules.h"
#include "server_fixture/test_server.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

class Filter : public testing::Test, protected TestServer {
protected:
    // Under a new name each time, since a file's times are too coarse to tell two versions apart.
    std::string Load(std::string_view text) {
        Cvar_Set("sv_filter", Str_FormatTemp("filter%i.txt", ++loads));
        core.AddFile(Cvar_GetStringValue("sv_filter"), text);
        // Throws away what was printed before, so the returned text comes from the update alone.
        Test_TakeOutput();
        SV_FilterUpdate();
        return Test_TakeOutput();
    }

    std::string File() { return Test_ReadText(core.GamePath() / Cvar_GetStringValue("sv_filter")); }
    // An empty result means that the player may enter; otherwise it is the text of the refusal.
    // Rules on ip match the key in the userinfo here, not the address passed beside it.
    static std::string Check(const char* userinfo) { return SV_FilterCheck(userinfo, Test_Address(1)); }

    int loads = 0;
};

// Conditions nest, and the first drop reached decides. With tld XK, model "a" passes <= "b" and is
// refused with "a", while "c" falls through to the bare drop and gets the default "Banned."
constexpr const char* RULES = R"(
// Each line stands for itself.
IP * "192.0.2.*" name != "guest" drop "Not from there."
fname "bad guy" { drop }
rate < 1000 snaps >= $least_snaps drop "numbers"
snaps == "007" drop "text"
tld "XK"
{
    /* over */ date "2001-01-01 00:00" drop "expired"
    date > "2001-01-01 00:00" { model <= "b" drop "a"
        drop
        drop "never" }
}
team red ;
)";

}  // namespace

TEST_F(Filter, RulesDecideAndMeanTheSameWhenWrittenBack) {
    Cvar_Set("least_snaps", "40");
    // Unquoted numbers compare by value, so snaps 040 meets the 40 in least_snaps. Quoted ones
    // compare as text, so 7 is not "007". Names match regardless of case, and fname also looks
    // past colour codes.
    const std::pair<const char*, const char*> cases[] = {
        {"\\ip\\192.0.2.9\\name\\Ann", "Not from there."},
        {"\\ip\\192.0.2.9\\name\\GUEST", ""},
        {"\\name\\^1Bad ^7Guy", "Banned."},
        {"\\rate\\999\\snaps\\040", "numbers"},
        {"\\rate\\1000\\snaps\\7", ""},
        {"\\snaps\\007", "text"},
        {"\\tld\\xk\\model\\a", "a"},
        {"\\tld\\xk\\model\\c", "Banned."},
        {"\\team\\red", ""},
    };

    EXPECT_THAT(Load(RULES), HasSubstr("filter nodes loaded from 'filter1.txt'"));
    // Loading rewrites the file without the rule whose date has passed.
    EXPECT_THAT(File(), testing::Not(HasSubstr("expired")));
    for (const auto& [userinfo, refusal] : cases) EXPECT_EQ(Check(userinfo), refusal) << userinfo;
    // The same userinfo was refused above, but a loopback player is exempt.
    EXPECT_EQ(SV_FilterCheck(cases[0].first, {NA_LOOPBACK}), "");
}

// Deliberate, see docs/choices.md: a file that fails to parse is kept.
TEST_F(Filter, AFileWithAnErrorBansNobodyAndIsKept) {
    Start();
    // Each text starts with a drop that would ban everybody if the part before the error were
    // kept. The last needs its explicit length of 10, or the string would end at the null byte.
    const std::pair<std::string, const char*> cases[] = {
        {"drop\nfname bob drop", "line 2: expecting quoted string with 'fname' key"},
        {"drop\ndate 2020 drop", "expecting quoted string with 'date' key"},
        {"drop\nip * x drop", "expecting value for key 'ip' instead of 'x'"},
        {"drop\nip x\ndrop", "expecting new section/action node"},
        {"drop\nip x { }", "unexpected key/action '}'"},
        {"drop now", "unexpected 'now'"},
        {std::string{"drop\n\0drop", 10}, "cannot be read as a filter"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT(Load(text), HasSubstr(message));
        EXPECT_EQ(Check(""), "");
        EXPECT_THAT(Console("filtercmd ip \"1.2.3.4\" drop"), HasSubstr("has not been saved"));
        EXPECT_EQ(File(), text);
    }

    std::string endless;
    // Without an action each condition nests in the one before, so this must end in an error and
    // not in endless recursion.
    for (int i = 0; i < 100'000; ++i) endless += "a 1 ";
    EXPECT_THAT(Load(endless), HasSubstr("nested too deeply"));
}

// Deliberate, see docs/choices.md: the filter file passes the file system's checks.
TEST_F(Filter, ItsFileCannotBeCodeOrLieElsewhere) {
    Start();
    for (const char* name : {"../filter.txt", "vm/yagame.yvm", "x.dll", "x.pk3"}) {
        Cvar_Set("sv_filter", name);
        const std::string before = File();
        EXPECT_THAT(Console("filtercmd ip \"1.2.3.4\" drop"), HasSubstr("is not allowed as a filter file"));
        EXPECT_EQ(File(), before);
    }
}

TEST_F(Filter, ABanDropsThePlayerOutlastsTheServerAndExpires) {
    Start();
    for (const char* keys : {"\\name\\Ann", "\\name\\$sv_fps", "\\name\\Cy", "\\name\\Di"}) AddPlayer(keys);
    EXPECT_EQ(Console("filter ann date; filter ann date +0; filter ann date +1y; filtercmd drop"),
              "^3missing date value\nexpecting integer value for duration\n^3unsupported date suffix 'y'\n"
              "^3Standalone \"drop\" nodes is not allowed!\n");

    // Ann is banned by address for two hours and slot 1 by name. Cy's date is already past, so
    // that ban must leave no trace in the file.
    Console("filter ann date +2h reason \"Cool off.\"; filter 1 name; filter cy nokey date 2001-01-01; "
            "filtercmd name \"Ed\" drop \"Not you.\"");
    // A player who is already in is checked again when the userinfo changes.
    peers[3].commands.push_back("userinfo \\name\\Ed");
    Tick(20);
    EXPECT_THAT(peers[0].Heard(), HasSubstr("disconnect \"Cool off.\""));
    EXPECT_THAT(peers[3].Heard(), HasSubstr("disconnect \"Not you.\""));

    Console("killserver; map stage");
    EXPECT_EQ(Connect(Test_Address(1), "\\name\\Other"), "print\nCool off.\n");
    // The name is matched literally, not read as a reference to the variable sv_fps, and from a
    // different address.
    EXPECT_EQ(Connect(Test_Address(9), "\\name\\$sv_fps"), "print\nBanned.\n");
    EXPECT_THAT(Connect(Test_Address(3)), StartsWith("connectResponse"));
    EXPECT_THAT(File(), testing::Not(HasSubstr("198.18.0.3")));
}

TEST_F(Filter, TheServersCommandsWaitForAMap) {
    for (const char* line : {"kick Ann", "clientkick 0", "status", "dumpuser 0", "map_restart 0", "sectorlist",
                             "filter Ann", "filtercmd ip \"1.2.3.4\" drop"})
        EXPECT_EQ(Console(line), "Server is not running.\n") << line;
    EXPECT_FALSE(std::filesystem::exists(core.GamePath() / Cvar_GetStringValue("sv_filter")));

    // The same command now works and creates the file, so it was only the lack of a map that
    // stopped it.
    Start();
    EXPECT_THAT(Console("filtercmd ip \"1.2.3.4\" drop"), HasSubstr("filter nodes loaded"));
    EXPECT_THAT(File(), HasSubstr("1.2.3.4"));
}

TEST(FilterDates, DurationsFollowTheCalendar) {
    const auto after = [](int year, int month, int day, const char* duration) {
        // Months count from 0 and years from 1900; each start is at 23:30.
        const localTime_t start = {0, 30, 23, day, month - 1, year - 1900};
        return SV_FilterDateAfter(start, duration).value_or("none");
    };
    // A bare number is minutes: 23:30 plus 45 crosses into the new year.
    EXPECT_EQ(after(2023, 12, 31, "45"), "2024-01-01 00:15");
    EXPECT_EQ(after(2024, 2, 28, "1H"), "2024-02-29 00:30");
    // 2100 is not a leap year, so February ends on the 28th.
    EXPECT_EQ(after(2100, 2, 28, "1d"), "2100-03-01 23:30");
    EXPECT_EQ(after(2023, 1, 1, "10w"), "2023-03-12 23:30");
    EXPECT_EQ(after(2023, 1, 31, "1m"), "2023-02-28 23:30");
    EXPECT_EQ(after(2023, 1, 30, "2m"), "2023-03-30 23:30");
    // A start on the last day of a month ends on the last day of the target month, so April 30
    // gives May 31, whereas January 30 above stays a 30th.
    EXPECT_EQ(after(2023, 4, 30, "13m"), "2024-05-31 23:30");
    // Durations too large for an integer or for a four-digit year stop at the last date that can
    // be written.
    for (const char* endless : {"99999999999999999999999w", "99999999m"})
        EXPECT_EQ(after(2023, 1, 1, endless), "9999-12-31 23:59");
}
