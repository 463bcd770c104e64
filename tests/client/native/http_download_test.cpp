// Both transfers over HTTP, against a web server from Python's standard library on the loopback address.
#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/bytes.h"
#include "client/client.h"
#include "client/downloads/downloads.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "common/state.h"
#include "filesystem/pure.h"

using testing::HasSubstr;

namespace {

// Each path's first element says how to answer: "ok", "slow" (the archive in small pieces), "redirect" (to "ok"),
// "html", "empty", "missing" (404), "wrong" (another archive), "damaged" (the archive with its first byte of data
// changed), "named/<file>" (the archive, with that file name).
constexpr const char* WEB_SERVER = R"(
import http.server, os, sys, threading, time, urllib.parse
folder = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *arguments):
        pass
    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for key, value in headers:
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return body
    def do_GET(self):
        parts = [urllib.parse.unquote(part) for part in self.path.strip("/").split("/")]
        kind = parts[0]
        good = open(os.path.join(folder, "good.pk3"), "rb").read()
        if kind == "quit":
            self.answer(200)
            threading.Thread(target=server.shutdown).start()
        elif kind == "redirect":
            self.answer(302, headers=[("Location", "/ok/" + parts[-1])])
        elif kind == "html":
            self.wfile.write(self.answer(200, b"<html><body>no such file</body></html>", [("Content-Type", "text/html")]))
        elif kind == "empty":
            self.answer(200)
        elif kind == "missing":
            self.answer(404, b"missing")
        elif kind == "damaged":
            damaged = bytearray(good)
            damaged[30 + len("new.txt")] ^= 0xff
            self.wfile.write(self.answer(200, bytes(damaged)))
        elif kind == "wrong":
            self.wfile.write(self.answer(200, open(os.path.join(folder, "wrong.pk3"), "rb").read()))
        elif kind == "named":
            disposition = 'attachment; filename="%s"' % parts[1]
            self.wfile.write(self.answer(200, good, [("Content-Disposition", disposition)]))
        elif kind == "slow":
            self.answer(200, good)
            for start in range(0, len(good), 7):
                self.wfile.write(good[start:start + 7])
                self.wfile.flush()
                time.sleep(0.002 if start < 70 else 0)
        else:
            self.wfile.write(self.answer(200, good))
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
deadline = threading.Timer(600, server.shutdown)
deadline.daemon = True
deadline.start()
open(os.path.join(folder, "port.tmp"), "w").write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
)";

// What a wait on a condition allows before it gives up; only a failing test waits that long.
constexpr auto PATIENCE = std::chrono::seconds(120);

// Keeps the script running as a background process for the lifetime of the object. The script
// chooses a free port and reports it in a file named port in the given folder. It ends when asked
// for /quit, or by its own timer after 600 seconds should that request never come.
class WebServer {
public:
    explicit WebServer(const std::filesystem::path& folder) : folder_{folder} {
        Test_WriteFile(folder / "server.py", Bytes_OfText(WEB_SERVER));
        // The ampersand lets std::system return while the server runs on, and the redirections
        // detach it from the test's input and output. A result of 0 therefore says only that the
        // shell could start it, not that the server is ready.
        const std::string line =
            "python3 '" + (folder / "server.py").string() + "' '" + folder.string() + "' </dev/null >/dev/null 2>&1 &";
        EXPECT_EQ(std::system(line.c_str()), 0);
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        // The script writes the number to port.tmp and then renames it, so once this file exists
        // it is complete.
        while (!std::filesystem::exists(folder / "port") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        port_ = Test_ReadText(folder / "port");
        EXPECT_FALSE(port_.empty()) << "the web server did not start";
    }
    ~WebServer() {
        // Waits for the answer, so the request has reached the server before the members are
        // destroyed.
        std::system(("python3 -c \"import urllib.request; urllib.request.urlopen('" + Url("quit") + "')\"").c_str());
    }

    // The path is not escaped: a caller that wants an encoded slash writes %2F itself, and a %m is
    // left for the client to replace.
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + port_ + "/" + path; }

private:
    std::filesystem::path folder_;
    std::string port_;
};

// Runs frames until the condition holds.
void FramesUntil(const std::function<bool()>& done) {
    // Running out of time is not reported here; the caller's next expectation has to notice that
    // the condition does not hold.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        Test_Frames(1);
        // Frames pass simulated time, but the web server needs real time to answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator{folder})
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, and the tests compare two listings for
    // equality.
    std::ranges::sort(names);
    return names;
}

// Joins the client to a scripted game server whose game state points to the web server for its
// downloads. The constructor writes the archives after the web server has started, which works
// because the script opens them anew for each request.
struct HttpDownloadTest : testing::Test {
    HttpDownloadTest() {
        Test_WriteFile(files.Path() / "good.pk3", good);
        // A sound archive with other contents, so only its checksum gives it away.
        Test_WriteFile(files.Path() / "wrong.pk3", Test_MakeZip(std::vector<zipMember_t>{{"evil.cfg", {'q'}}}));
        checksum = *FS_PakFileChecksum((files.Path() / "good.pk3").string());
        Test_Run("cl_allowDownload 1");
    }

    // A game state that names the archive "extra", which the client lacks, and the server's web address.
    void Join(const std::string& urlPath, int serverFlags) {
        server.Accept();
        // String 0 tells where and how to download, string 1 which archive is needed. The client
        // appends the archive's path to the address, which is why that ends in a slash; the first
        // element of urlPath picks the kind of answer.
        server.SendGamestate(
            {{0, "\\sv_allowDownload\\" + std::to_string(serverFlags) + "\\sv_dlURL\\" + web.Url(urlPath) +
                     "/\\mapname\\course"},
             {1, "\\sv_referencedPakNames\\base/extra\\sv_referencedPaks\\" + std::to_string(checksum)}});
    }

    TempFolder files;
    const std::vector<uint8_t> good = Test_MakeZip(std::vector<zipMember_t>{{"new.txt", {'h', 'i'}}});
    int32_t checksum = 0;
    TestClient client{"+set cl_mapAutoDownload 0"};
    ScriptedServer& server = client.server;
    // Declared after files, so it is destroyed first and the script has its folder until it has
    // been told to quit.
    WebServer web{files.Path()};
};

TEST_F(HttpDownloadTest, AMissingArchiveArrivesAndTheGameGoesOn) {
    for (const char* path : {"ok", "slow", "redirect"}) {
        SCOPED_TRACE(path);
        // The archive from the round before would satisfy the client, so it is deleted and the
        // file system restarted to forget it.
        std::filesystem::remove(client.GamePath() / "extra.pk3");
        Test_Run("fs_restart");
        Join(path, DOWNLOAD_ENABLED | DOWNLOAD_STAY_CONNECTED);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("URL: " + web.Url(path) + "/base/extra.pk3\n"));
        EXPECT_FALSE(connection.download.disconnectedForHttp);

        FramesUntil([] { return !connection.download.http; });
        Test_Frames(1, 1000);
        // No download command went to the game server, so the data came over HTTP alone; donedl
        // asks the server to go on.
        EXPECT_EQ(server.TakeCommands(), "donedl\n");
        EXPECT_EQ(Test_ReadFile(client.GamePath() / "extra.pk3"), good);
        EXPECT_EQ(FS_FileLength("new.txt"), 2);
        EXPECT_EQ(cls.state, CONN_CONNECTED);
    }
}

TEST_F(HttpDownloadTest, TheServerIsLeftForTheTransferAndJoinedAgain) {
    Join("ok", DOWNLOAD_ENABLED);
    Test_Frames(1, 1000);
    // Without DOWNLOAD_STAY_CONNECTED the client leaves the game server before the transfer.
    EXPECT_EQ(server.TakeCommands(), "disconnect\n");
    EXPECT_TRUE(connection.download.disconnectedForHttp);
    // Set before any further frame runs, since the client reads it when the transfer is over and
    // it connects again.
    Test_Run("set cl_reconnectArgs 127.0.0.1:27999");
    FramesUntil([] { return !connection.download.http; });
    Test_Frames(1);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("127.0.0.1:27999 resolved to 127.0.0.1:27999"));
    EXPECT_EQ(cls.state, CONN_CONNECTING);
    EXPECT_EQ(Test_ReadFile(client.GamePath() / "extra.pk3"), good);
}

// Deliberate, see docs/choices.md: the checksum is tested before the rename; '@' and short bodies fail.
TEST_F(HttpDownloadTest, BadAnswersDropAndLeaveNothingBehind) {
    // Compared after each failure, so a temporary file left over would show just as an installed
    // archive would.
    const std::vector<std::string> before = FilesIn(client.GamePath());
    // The answers fail at different stages: html at the first data written, empty and missing when
    // the transfer ends, and the last two when the finished file is checked. The damaged archive
    // keeps its directory and with it the right checksum, so only the member's CRC can tell.
    struct {
        const char* path;
        const char* error;
    } const cases[] = {
        {"html", "CL_cURL_CallbackWrite: invalid pak signature for base/extra.pk3"},
        {"empty", "Download Error: too short for an archive Code: 200 URL: "},
        {"missing", "Download Error: HTTP response code said error Code: 404 URL: "},
        {"wrong", "Incorrect checksum for file: base/extra.pk3"},
        {"damaged", "Damaged download: new.txt, in base/extra.pk3, does not match its CRC"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path);
        // The error is raised in one of the frames and not in Join, so both have to run inside the
        // recovery.
        EXPECT_THAT(Test_Recover([&] {
                        Join(row.path, DOWNLOAD_ENABLED | DOWNLOAD_STAY_CONNECTED);
                        FramesUntil([] { return !connection.download.http; });
                    }),
                    HasSubstr(row.error));
        EXPECT_EQ(FilesIn(client.GamePath()), before);
    }

    // The client's settings choose the channel instead, or refuse it.
    Test_Run("cl_allowDownload 7");
    // 7 is 1 + 2 + 4: downloads are enabled, but the 2 rules out redirection and the 4 the game
    // server's own channel, so no way is left and the client drops.
    EXPECT_EQ(Test_Recover([&] { Join("ok", DOWNLOAD_ENABLED); }),
              "UDP Downloads are disabled on your client. (cl_allowDownload is 7)");
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("WARNING: server allows download redirection, but it disabled by client "
                                             "configuration (cl_allowDownload is 7)\n"));
    Test_Run("cl_allowDownload 1");
    // This time the server forbids the redirection, with 1 + 2 = 3, and the client falls back to
    // asking for the archive in messages.
    Join("ok", DOWNLOAD_ENABLED | DOWNLOAD_NO_REDIRECT);
    EXPECT_THAT(Test_TakeOutput(),
                HasSubstr("WARNING: server does not allow download redirection (sv_allowDownload is 3)\n"));
    Test_Frames(1, 1000);
    EXPECT_EQ(server.TakeCommands(), "download base/extra.pk3\n");
}

TEST_F(HttpDownloadTest, MapsComeByNameFromTheSource) {
    // The name replaces %m without its folder, so maps/abc.pk3 ends the address as abc.pk3. The
    // file is saved under the name in the answer's header, course2.pk3, and not under the one
    // asked for.
    Test_Run("set dl_source " + web.Url("named/course2.pk3/maps/download/%m"));
    EXPECT_EQ(Test_Run("dlmap maps/abc.pk3"), "URL: " + web.Url("named/course2.pk3/maps/download/abc.pk3") + "\n");
    FramesUntil([&] { return std::filesystem::exists(client.GamePath() / "course2.pk3"); });
    EXPECT_EQ(Test_ReadFile(client.GamePath() / "course2.pk3"), good);

    // A second one of that name keeps the first, and is told apart by the first one's checksum.
    Test_Run("set dl_source " + web.Url("ok"));
    // This source has no %m, so the name is appended after a slash. The answer carries no file
    // name either, so the argument names the file, and that name is already taken.
    EXPECT_EQ(Test_Run("download course2"), "URL: " + web.Url("ok") + "/course2\n");
    FramesUntil([&] { return std::filesystem::exists(client.GamePath() / Str_Format("course2.%08x.pk3", checksum)); });
    EXPECT_EQ(Test_Run("download -"), "");

    // Taken after the two successful downloads, so both of their files belong to the expected
    // listing.
    const std::vector<std::string> before = FilesIn(client.GamePath());
    // The script decodes %2F only after splitting the path, so its header really says ../x.pk3. In
    // the last two rows the source would answer well, so it is the argument that is refused.
    struct {
        const char* source;
        const char* argument;
        const char* printed;
    } const cases[] = {
        {"named/..%2Fx.pk3/%m", "a", "^1Com_DL_HeaderCallback: bad file name '../x.pk3'\n"},
        {"named/x.exe/%m", "a", "^1Com_DL_HeaderCallback: bad file name 'x.exe'\n"},
        {"html", "a", "^3Com_DL_CallbackWrite(): invalid pak signature for a.\n"},
        {"empty", "a", "^1Download Error: too short for an archive Code: 200\n"},
        {"missing", "a", "^1Download Error: HTTP response code said error Code: 404\n"},
        {"damaged", "a", "^1Download Error: damaged download: new.txt does not match its CRC Code: 200\n"},
        {"ok", "a:b", "^3invalid file name: 'a:b'.\n"},
        {"ok", "/", "^3 empty filename after extension strip.\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.source);
        Test_Run(std::string{"set dl_source "} + web.Url(row.source));
        // A refused argument is reported at once, in the output returned here, while the other
        // messages come in later frames. Both are gathered in one string, so the condition can
        // hold before the first frame.
        std::string printed = Test_Run(std::string{"download "} + row.argument);
        FramesUntil([&] {
            printed += Test_TakeOutput();
            return printed.find(row.printed) != std::string::npos;
        });
        EXPECT_THAT(printed, HasSubstr(row.printed));
        EXPECT_EQ(FilesIn(client.GamePath()), before);
    }
    EXPECT_EQ(Test_Run("dlmap"), "usage: dlmap <mapname>\n");
    // The empty source is reported before any transfer starts, so there is nothing to wait for.
    EXPECT_EQ(Test_Run("set dl_source \"\"; download x"), "^3dl_source cvar is not set\n");
}

}  // namespace
