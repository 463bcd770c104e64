// Packets from a stranger. A first byte that is odd makes the rest a user info, sent with a true challenge.
#include "base/bytes.h"
#include "fuzz/fuzzer.h"
#include "server/clients.h"
#include "server/state.h"
#include "server_fixture/test_server.h"

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string_view text : {
             "0\xff\xff\xff\xffgetinfo abc",
             "0\xff\xff\xff\xffgetstatus abc",
             "0\xff\xff\xff\xffgetchallenge 5",
             "0\xff\xff\xff\xffrcon \"wrong one\" status",
             "0\xff\xff\xff\xff"
             "connect \x01\x01\x86\x8c\x70\x12\x63\x63\x62\x03",
             "1\\name\\^1Ann\\rate\\25000\\snaps\\40\\handicap\\50\\client\\x\\password\\y",
             "1\\name\\bad\\ip\\1\\tld\\XX",
         })
        seeds.emplace_back(text.begin(), text.end());
    return seeds;
}

// Each run lets two seconds pass, so the clocks wrap within the first thirty runs and then go on.
constexpr int CLOCK_WRAP_AFTER_MSEC = 60'000;

void Fuzz_Run(std::span<const uint8_t> input) {
    static TestServer server;
    [[maybe_unused]] static const bool wound = (server.WindClockToWrap(CLOCK_WRAP_AFTER_MSEC), true);
    if (sv.state == SS_DEAD) {
        server.Console("sv_clientTLD 1; developer 1");
        server.Start();
        server.Console("filtercmd fname * \"b?d*\" rate < 5 drop");
    }
    if (input.empty()) return;

    // A stranger must not even cause a drop error, so none is caught.
    constexpr size_t MAX_USERINFO = 1200;
    const auto rest = input.subspan(1);
    server.Wait(2000);
    if (input[0] % 2 == 0)
        server.Inject(Test_Address(1), rest);
    else
        server.Connect(Test_Address(1), Bytes_AsText(rest).substr(0, MAX_USERINFO));

    server.Console("status; locations");
    for (client_t& client : svs.clients) {
        SV_DropPlayer(client, "has had its turn");
        client.state = CS_FREE;
        client.netchan.remoteAddress = {};
    }
}
