// A session with a hostile server. The input is a list of messages, each a length byte and that many plain bytes that
// are coded for the wire here, so that mutations reach the parser instead of the Huffman decoder.
#include <memory>

#include "base/byte_reader.h"
#include "client/modules/modules.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "common/cvar.h"
#include "fuzz/fuzzer.h"

namespace {

// The operation that stands for a connectionless packet, and the one for a field of ten bits.
constexpr uint8_t OUT_OF_BAND = 0xff;
constexpr uint8_t ENTITY_NUMBER = 0xfe;

void WriteMessage(msg_t& message, std::span<const uint8_t> bytes) {
    for (ByteReader reader{bytes}; reader.Remaining() > 0 && !reader.Failed();) {
        const auto byte = reader.Read<uint8_t>();
        if (byte == ENTITY_NUMBER) {
            MSG_WriteBits(message, reader.Read<uint16_t>() % MAX_GAME_ENTITIES, ENTITY_NUMBER_BITS);
        } else {
            MSG_WriteByte(message, byte);
        }
    }
}

// As a module would.
void FetchEverything() {
    static const auto snapshot = std::make_unique<cgSnapshot_t>();
    if (cls.state != CONN_ACTIVE) return;

    CL_GetSnapshot(cl.snap.messageNum, *snapshot);
    while (connection.lastExecutedServerCommand < connection.serverCommands.sequence)
        CL_GetServerCommand(connection.lastExecutedServerCommand + 1);
}

void Play(ScriptedServer& server, std::span<const uint8_t> input) {
    for (ByteReader reader{input}; reader.Remaining() > 0 && !reader.Failed();) {
        const auto bytes = reader.ReadBytes(reader.Read<uint8_t>());
        if (!bytes.empty() && bytes[0] == OUT_OF_BAND) {
            Test_SendOutOfBand(connection.serverAddress, std::string{Bytes_AsText(bytes.subspan(1))});
        } else {
            server.Send([bytes](msg_t& message) { WriteMessage(message, bytes); });
        }
        Test_Frames(1);
        FetchEverything();
    }
}

std::vector<uint8_t> Session(std::initializer_list<std::string> messages) {
    std::vector<uint8_t> input;
    for (const std::string& message : messages) {
        input.push_back(static_cast<uint8_t>(message.size()));
        Bytes_Append(input, Bytes_OfText(message));
    }
    return input;
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    using namespace std::string_literals;
    const auto gamestate = [](const std::string& systemInfo) {
        return "\2\0\0\0\0\3\1\0"s + systemInfo + "\0\10\0\0\0\0\0\0\0\0"s;
    };
    const auto command = [](char sequence, const std::string& text) {
        return "\5"s + sequence + "\0\0\0"s + text + '\0';
    };
    const std::string snapshot = "\7\0\10\0\0\0\0\1\1\0\0\xfe\xff\3"s;
    return {
        Session({gamestate("\\sv_serverid\\1\\x\\y"), snapshot, command(1, "cs 1 \"\\sv_cheats\\1\""),
                 command(2, "bcs0 3 a"), command(3, "bcs2 3 b"), command(4, "disconnect"), "\xffprint\nhello"}),
        Session({gamestate("\\sv_referencedPaks\\5\\sv_referencedPakNames\\base/new"),
                 "\6\0\0\26\0\0\0\26\0PK\5\6"s + std::string(18, '\0'), "\6\1\0\0\0"s}),
    };
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static TestClient client{"+set vm_cgame 1 +set vm_ui 1 +set cl_allowDownload 1"};
    client.server.StartGame();
    Test_Recover([input] { Play(client.server, input); });

    Test_Run("disconnect");
    Cvar_Restart(true);
    Test_Run("set vm_cgame 1; set vm_ui 1; set cl_allowDownload 1");
    Test_TakeCalls();
}
