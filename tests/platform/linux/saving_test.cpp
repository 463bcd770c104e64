/*
 * Runs the saving functions against real files and checks that a save leaves either all of the old
 * bytes or all of the new ones, and that the file keeps its mode, links and neighbours. Each row
 * of a table is run in a forked child, which confines itself, prepares a folder, saves, and sends
 * its findings back through a pipe; an empty text means success. The last test instead lets two
 * processes save the same file while the parent keeps reading it.
 */
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/files.h"
#include "platform/linux/linux_host.h"
#include "support/test_core.h"

namespace {

namespace fs = std::filesystem;

// 65536 bytes hold the 20000 old ones but not the 70000 new ones, so preparing a case succeeds and
// the save runs out of room.
constexpr size_t SMALL_DISK = 64 << 10;  // bytes of the file system that a case may ask for
// Lies between the two lengths, so that writing 20000 bytes passes and writing 70000 does not.
constexpr rlim_t SIZE_LIMIT = 30000;
const std::string OLD(20000, 'o');
const std::string NEW(70000, 'n');  // too much for either of them
// Any user but 0 would do: the case needs a process that is not root in its namespace.
constexpr uid_t MAPPED_USER = 1000;

// Where a case runs: each in a child process of its own, so that limits, mounts and refusals stay there.
enum isolation_t { AS_IT_IS, ON_A_SMALL_DISK, UNDER_A_SIZE_LIMIT, WITHOUT_PRIVILEGE };

// What went wrong, one line to a fault, or nothing.
using findings_t = std::string;

// A file that is missing or cannot be opened reads as an empty string, which equals neither OLD
// nor NEW.
std::string Read(const fs::path& path) {
    std::ifstream stream{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{stream}, {}};
}

void Write(const fs::path& path, std::string_view text) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the next step looks at it.
    std::ofstream{path, std::ios::binary} << text;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    // Lists one level only; what lies in a subfolder needs a call of its own.
    for (const auto& entry : fs::directory_iterator{folder}) names.insert(entry.path().filename());
    return names;
}

void Expect(findings_t& findings, bool holds, std::string_view what) {
    if (!holds) findings.append(what).append("\n");
}

mode_t ModeOf(const fs::path& path) {
    // Zeroed first, so a file that cannot be examined gives mode 0 and fails the comparison. stat
    // follows links, so a link would report its target.
    struct stat status = {};
    stat(path.c_str(), &status);
    // Drops the file type and keeps the permission bits with set-user-ID, set-group-ID and sticky.
    return status.st_mode & 07777;
}

ino_t InodeOf(const fs::path& path) {
    struct stat status = {};
    stat(path.c_str(), &status);
    return status.st_ino;
}

// One row of the table. Members left out keep their defaults, which describe a plain save that
// succeeds and leaves file.cfg alone in its folder.
struct saveCase_t {
    const char* name;
    std::function<void(const fs::path& folder)> prepare;
    fileSaveResult_t expected = SAVE_DONE;
    isolation_t isolation = AS_IT_IS;
    // An errno value handed to Sys_RefuseFileReplacement, which lets a case meet EBUSY or EXDEV
    // without a real mount; 0 where no refusal is wanted.
    int refusal = 0;  // of the rename
    // The whole content of the folder after the save, so a temporary left behind fails the case
    // too.
    std::set<std::string> names = {"file.cfg"};
    std::function<void(const fs::path& folder, findings_t&)> check = {};
    bool fromWritten = false;  // the bytes are written beside it first, as a recording is
    std::string file = "file.cfg";
};

bool WriteMap(const char* file, const std::string& text) {
    const int descriptor = open(file, O_WRONLY | O_CLOEXEC);
    // The text must go in one write, since the kernel takes a user or group map only once and
    // whole.
    const bool written = descriptor >= 0 && write(descriptor, text.data(), text.size()) == std::ssize(text);
    if (descriptor >= 0) close(descriptor);
    return written;
}

// A user namespace where the process's own files belong to `inside`, and a mount namespace of its own.
bool EnterNamespaces(uid_t inside) {
    // Both numbers are read before unshare, because in a new user namespace without a map they
    // would come back as the overflow user and group.
    const uid_t user = geteuid();
    const gid_t group = getegid();
    // The order matters: an unprivileged process may write gid_map only after setgroups is denied.
    // Each map covers a single number, as in "0 1000 1" for user 1000 outside seen as 0 inside.
    // The last step makes the mounts private, so that none made here spreads to the parent's
    // namespace.
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteMap("/proc/self/setgroups", "deny") &&
           WriteMap("/proc/self/uid_map", std::to_string(inside) + " " + std::to_string(user) + " 1") &&
           WriteMap("/proc/self/gid_map", std::to_string(inside) + " " + std::to_string(group) + " 1") &&
           mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool DropCapabilities() {
    // The 0 is a process number and means the caller.
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    // All sets are empty. A new user namespace grants its first process every capability, among
    // them the one that overrides file permissions, and with that a folder of mode 0555 would
    // still be writable.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capset, &header, data) == 0;
}

// Confines the calling process for good, so it belongs in the child only. An isolation that cannot
// be had is returned as a finding, and the case fails instead of passing untested.
findings_t Isolate(const fs::path& folder, isolation_t isolation) {
    findings_t findings;
    switch (isolation) {
    case AS_IT_IS: break;
    case ON_A_SMALL_DISK:
        // The file system is mounted over the folder and hides what was there, so the old file has
        // to be written afterwards. User 0 inside is what makes the mount permitted.
        Expect(findings,
               EnterNamespaces(0) &&
                   mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(SMALL_DISK)).c_str()) == 0,
               "no small disk");
        break;
    case UNDER_A_SIZE_LIMIT: {
        // Going past this limit raises SIGXFSZ, which ends the process by default; where the
        // signal is caught or ignored, the write fails with EFBIG.
        const rlimit limit = {SIZE_LIMIT, SIZE_LIMIT};
        Expect(findings, setrlimit(RLIMIT_FSIZE, &limit) == 0, "no size limit");
        break;
    }
    case WITHOUT_PRIVILEGE:
        Expect(findings, EnterNamespaces(MAPPED_USER) && DropCapabilities(), "no unprivileged user");
        break;
    }
    return findings;
}

// The order is fixed: confine, prepare, set the refusal, save, compare, and last the case's own
// check, which may undo what the preparation did to the folder.
findings_t RunInChild(const saveCase_t& test, const fs::path& folder) {
    Sys_CatchSignals();
    // Makes modes independent of whoever runs the tests: a file created with 0666 ends up as 0666
    // & ~022 = 0644, which the first case expects.
    umask(022);
    findings_t findings = Isolate(folder, test.isolation);
    if (!findings.empty()) return findings;

    if (test.prepare) test.prepare(folder);
    const fs::path file = folder / test.file;
    Sys_RefuseFileReplacement(test.refusal);
    fileSave_t save;
    if (test.fromWritten) {
        // Stands for a recording written beside its destination. It must be gone afterwards, even
        // when the save is refused, or the comparison of names fails.
        Write(folder / "written.tmp", NEW);
        save = Sys_SaveWrittenFile((folder / "written.tmp").string(), file.string());
    } else {
        save = Sys_SaveFile(file.string(), std::span{reinterpret_cast<const uint8_t*>(NEW.data()), NEW.size()});
    }

    Expect(findings, save.result == test.expected, "result " + std::to_string(save.result) + " (" + save.failure + ")");
    Expect(findings, save.result == SAVE_DONE || !save.failure.empty(), "a failure without words");
    // A case that expects a failure must prepare the old file, since a missing one reads as empty
    // and does not equal OLD.
    Expect(findings, Read(file) == (test.expected == SAVE_DONE ? NEW : OLD), "it holds neither whole");
    Expect(findings, Names(folder) == test.names, "other names in the folder");
    if (test.check) test.check(folder, findings);
    return findings;
}

// The child's findings, and how it ended when it did not end as it should.
findings_t RunCase(const saveCase_t& test) {
    // Made before the fork and so owned by the parent: the child leaves through _exit, which runs
    // no destructor, and the folder outlives it.
    const TempFolder folder;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        // The child keeps only the writing end, and the parent only the reading one.
        close(ends[0]);
        const findings_t findings = RunInChild(test, folder.Path());
        // With no findings this writes 0 bytes and compares 0 with 0, which counts as told.
        const bool told = write(ends[1], findings.data(), findings.size()) == std::ssize(findings);
        // _exit, not exit: the child holds copies of the test program's buffers and handlers, and
        // those must not be flushed or run twice.
        _exit(told ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    // Without this the parent would itself keep the pipe open, and the loop below would never see
    // its end.
    close(ends[1]);
    findings_t findings;
    char buffer[4096];
    // Reading to the end comes before waiting, so a child with more to say than the pipe holds
    // cannot block for ever.
    for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;) findings.append(buffer, count);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Covers a child that was killed by a signal or could not report; its silence would otherwise
    // look like success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != EXIT_SUCCESS)
        findings += "the child ended with status " + std::to_string(status) + "\n";
    return findings;
}

// Gives back the preparation itself, for use in the table. The mode is set by chmod after the
// write, so the umask has no say in it and 0444 does not hinder the writing.
const auto withOld = [](mode_t mode) {
    return [mode](const fs::path& folder) {
        Write(folder / "file.cfg", OLD);
        chmod((folder / "file.cfg").c_str(), mode);
    };
};

// The inode that the file had, so that a case can tell that it was written in place.
ino_t oldInode = 0;

// Notes the inode once the old file exists. Preparation and check run in the same child, so the
// value does not reach the next case.
const auto inPlace = [](mode_t mode) {
    return [mode](const fs::path& folder) {
        withOld(mode)(folder);
        oldInode = InodeOf(folder / "file.cfg");
    };
};

const auto wasWrittenInPlace = [](const fs::path& folder, findings_t& findings) {
    // A rename over the file would have brought in the inode of the temporary.
    Expect(findings, InodeOf(folder / "file.cfg") == oldInode, "not written in place");
};

// Most rows differ from the defaults in a few members, which must be named in the order of their
// declaration. Refusals with EBUSY, EXDEV, EACCES and EPERM expect a write in place, while EIO
// expects a failure.
const saveCase_t CASES[] = {
    {.name = "a new file takes the usual mode",
     .check = [](const fs::path& folder, findings_t& f) { Expect(f, ModeOf(folder / "file.cfg") == 0644, "mode"); }},
    {.name = "a private file stays private",
     .prepare = withOld(0600),
     .check = [](const fs::path& folder, findings_t& f) { Expect(f, ModeOf(folder / "file.cfg") == 0600, "mode"); }},
    {.name = "a private recording stays private",
     .prepare = withOld(0600),
     .check = [](const fs::path& folder, findings_t& f) { Expect(f, ModeOf(folder / "file.cfg") == 0600, "mode"); },
     .fromWritten = true},
    {.name = "a link stays a link, and its target is written",
     .prepare =
         [](const fs::path& folder) {
             fs::create_directory(folder / "real");
             Write(folder / "real/target.cfg", OLD);
             // The target is relative and is resolved from the folder of the link, not from the
             // working directory.
             fs::create_symlink("real/target.cfg", folder / "file.cfg");
         },
     .names = {"file.cfg", "real"},
     .check =
         [](const fs::path& folder, findings_t& f) {
             Expect(f, fs::is_symlink(folder / "file.cfg"), "no longer a link");
             // The folder's own list shows just "real", so a temporary left beside the target
             // would go unseen without this.
             Expect(f, Names(folder / "real") == std::set<std::string>{"target.cfg"}, "other names beside the target");
         }},
    {.name = "a hard link keeps both names on one file",
     .prepare =
         [](const fs::path& folder) {
             inPlace(0644)(folder);
             // Both names share one inode; replacing file.cfg by a rename would leave other.cfg
             // with the old bytes.
             fs::create_hard_link(folder / "file.cfg", folder / "other.cfg");
         },
     .names = {"file.cfg", "other.cfg"},
     .check =
         [](const fs::path& folder, findings_t& f) {
             wasWrittenInPlace(folder, f);
             Expect(f, Read(folder / "other.cfg") == NEW, "the other name lost the save");
         }},
    {.name = "a neighbour named as the temporary once was is kept",
     .prepare =
         [](const fs::path& folder) {
             withOld(0644)(folder);
             Write(folder / "file.cfg.tmp", "mine");
         },
     .names = {"file.cfg", "file.cfg.tmp"},
     .check = [](const fs::path& folder,
                 findings_t& f) { Expect(f, Read(folder / "file.cfg.tmp") == "mine", "lost"); }},
    {.name = "a name as long as a name may be",
     .prepare = [](const fs::path& folder) { Write(folder / std::string(255, 'x'), OLD); },
     .names = {std::string(255, 'x')},
     .file = std::string(255, 'x')},
    {.name = "a file mounted on its own is written in place",
     .prepare = inPlace(0600),
     .refusal = EBUSY,
     .check =
         [](const fs::path& folder, findings_t& f) {
             wasWrittenInPlace(folder, f);
             Expect(f, ModeOf(folder / "file.cfg") == 0600, "mode");
         }},
    {.name = "a file on another file system is written in place",
     .prepare = inPlace(0644),
     .refusal = EXDEV,
     .check = wasWrittenInPlace},
    {.name = "a file that may not be replaced is written in place",
     .prepare = inPlace(0644),
     .refusal = EACCES,
     .check = wasWrittenInPlace},
    {.name = "a file that may not be removed is written in place",
     .prepare = inPlace(0644),
     .refusal = EPERM,
     .check = wasWrittenInPlace},
    {.name = "a recording that cannot replace the file is copied in place",
     .prepare = inPlace(0644),
     .refusal = EBUSY,
     .check = wasWrittenInPlace,
     .fromWritten = true},
    {.name = "a writable file in a folder that may not be written is written in place",
     .prepare =
         [](const fs::path& folder) {
             inPlace(0644)(folder);
             // The file itself stays writable, but nothing can be created or renamed beside it,
             // which leaves only writing in place.
             chmod(folder.c_str(), 0555);
         },
     .isolation = WITHOUT_PRIVILEGE,
     .check =
         [](const fs::path& folder, findings_t& f) {
             wasWrittenInPlace(folder, f);
             // Gives the owner write permission again, without which the folder could not be
             // emptied by an ordinary user.
             chmod(folder.c_str(), 0755);
         }},
    {.name = "a rename that fails otherwise keeps the old file",
     .prepare = withOld(0644),
     .expected = SAVE_FAILED,
     .refusal = EIO},
    {.name = "a read-only file is refused",
     .prepare = withOld(0444),
     .expected = SAVE_READ_ONLY,
     .check = [](const fs::path& folder, findings_t& f) { Expect(f, ModeOf(folder / "file.cfg") == 0444, "mode"); }},
    {.name = "a read-only file is refused to a recording, which goes",
     .prepare = withOld(0444),
     .expected = SAVE_READ_ONLY,
     .fromWritten = true},
    {.name = "a full disk keeps the old file",
     .prepare = withOld(0644),
     .expected = SAVE_FAILED,
     .isolation = ON_A_SMALL_DISK},
    {.name = "a full disk keeps the old file that is written in place",
     .prepare = withOld(0644),
     .expected = SAVE_FAILED,
     .isolation = ON_A_SMALL_DISK,
     .refusal = EBUSY},
    {.name = "a size limit fails the write and keeps the old file",
     .prepare = withOld(0644),
     .expected = SAVE_FAILED,
     .isolation = UNDER_A_SIZE_LIMIT},
    {.name = "a size limit keeps the old file that is written in place",
     .prepare = withOld(0644),
     .expected = SAVE_FAILED,
     .isolation = UNDER_A_SIZE_LIMIT,
     .refusal = EBUSY},
};

TEST(LinuxSaving, EachFileKeepsWhatItIsAndAllOfItsOldBytesOrTheNew) {
    // EXPECT_EQ lets the remaining cases run after a failure and prints the findings as the
    // difference from "".
    for (const saveCase_t& test : CASES) EXPECT_EQ(RunCase(test), "") << test.name;
}

// Two processes, as two engines, save one file in turn with texts of two lengths while a third reads it.
TEST(LinuxSaving, TwoSaversNeverLeaveAReaderAnEmptyOrTornFile) {
    constexpr int SAVES = 500;
    const TempFolder folder;
    const fs::path file = folder.Path() / "shared.cfg";
    // Different letters and lengths make every mixture visible: 3000 a's followed by 4000 b's
    // equals neither text, nor does a shortened one.
    const std::string texts[] = {std::string(3000, 'a'), std::string(7000, 'b')};
    // Written before the first fork, so the reader has a whole text to find from the start.
    Write(file, texts[0]);

    std::vector<pid_t> savers;
    for (const std::string& text : texts) {
        const pid_t saver = fork();
        if (saver == 0) {
            int failures = 0;
            for (int save = 0; save < SAVES; ++save) {
                const auto bytes = std::span{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
                failures += Sys_SaveFile(file.string(), bytes).result != SAVE_DONE;
            }
            // Each saver reports through its exit status, as its count of failures stays in its
            // own memory.
            _exit(failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE);
        }
        savers.push_back(saver);
    }

    int reads = 0;
    int torn = 0;
    int failedSavers = 0;
    // The parent reads for as long as a saver is left, so reads and saves overlap.
    while (!savers.empty()) {
        const std::string seen = Read(file);
        torn += seen != texts[0] && seen != texts[1];
        ++reads;
        std::erase_if(savers, [&](pid_t saver) {
            int status = 0;
            // WNOHANG returns 0 while the saver still runs; it then stays in the list and reading
            // goes on.
            if (waitpid(saver, &status, WNOHANG) != saver) return false;
            failedSavers += !WIFEXITED(status) || WEXITSTATUS(status) != EXIT_SUCCESS;
            return true;
        });
    }
    EXPECT_EQ(failedSavers, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // After 1000 saves by two processes no temporary may be left.
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"shared.cfg"});
}

}  // namespace
