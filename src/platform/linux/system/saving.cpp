// Whole-file saves. A new file takes the old one's place by a rename, which readers see as one step; where a rename
// would lose what the file is (its owner, its other names, a mount of its own), the file is written where it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/files.h"
#include "platform/linux/system/native_path.h"
#include "platform/shared/system/temporary_name.h"
#include "platform/system.h"

namespace {

constexpr int MAX_LINKS_FOLLOWED = 40;
constexpr size_t MAX_NAME_LENGTH = NAME_MAX;
constexpr int CREATION_ATTEMPTS = 64;
constexpr mode_t NEW_FILE_MODE = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;  // less the umask
constexpr mode_t PRIVATE_MODE = S_IRUSR | S_IWUSR;
constexpr mode_t ANY_WRITE = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t PERMISSION_BITS = 07777;

int refusedReplacement = 0;

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }

    // The error of the close, or 0.
    int Close() {
        const int result = close(std::exchange(descriptor_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int descriptor_;
};

fileSave_t Failed(fileSaveResult_t result, const char* step, int error) {
    return {result, std::string{step} + ": " + std::strerror(error)};
}

struct target_t {
    std::string path;  // the file itself, not a link to it
    std::optional<struct stat> status;
};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

// The file that the path names once the links that it is are followed; its folders may be links, which a rename in
// them keeps.
std::optional<std::string> FollowLinks(std::string path, int& error) {
    for (int followed = 0; followed < MAX_LINKS_FOLLOWED; ++followed) {
        struct stat status = {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;

        std::string named(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), named.data(), named.size());
        if (length < 0) {
            error = errno;
            return std::nullopt;
        }
        named.resize(length);
        path = named.starts_with('/') ? named : FolderOf(path) + named;
    }
    error = ELOOP;
    return std::nullopt;
}

std::optional<fileSave_t> Examine(const std::string& path, target_t& target) {
    int error = 0;
    const std::optional<std::string> followed = FollowLinks(Sys_NativePath(path), error);
    if (!followed) return Failed(SAVE_NOT_OPENED, "following its links", error);
    target.path = *followed;

    struct stat status = {};
    if (stat(target.path.c_str(), &status) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return Failed(SAVE_NOT_OPENED, "looking at it", errno);
    }
    if (!S_ISREG(status.st_mode)) return fileSave_t{SAVE_NOT_OPENED, "it is not a plain file"};
    // Also for a user whom the system would let write it anyway.
    const bool writable = faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0;
    if (!writable || (status.st_mode & ANY_WRITE) == 0) return fileSave_t{SAVE_READ_ONLY, "it is read-only"};
    target.status = status;
    return std::nullopt;
}

// A name of its own beside the file, no longer than a name may be however long the file's is.
std::string TemporaryPath(const std::string& path) {
    const std::string unique = Sys_TemporarySuffix();

    const std::string folder = FolderOf(path);
    std::string name = path.substr(folder.size());
    name.resize(std::min(name.size(), MAX_NAME_LENGTH - unique.size()));
    return folder + name + unique;
}

int CreateBeside(const target_t& target, std::string& temporary) {
    const mode_t mode = target.status ? PRIVATE_MODE : NEW_FILE_MODE;
    for (int attempt = 0; attempt < CREATION_ATTEMPTS; ++attempt) {
        temporary = TemporaryPath(target.path);
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// The folder may be one that the process may not write, on a read-only mount holding a file mounted on its own.
bool IsFolderRefusal(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG;
}

// A mount of its own, another file system, a folder that may not be changed, or a file that may not be removed.
bool IsReplacementRefusal(int error) {
    return error == EBUSY || error == EXDEV || error == EACCES || error == EPERM;
}

// Whether the new file could be given the old one's owner, group and mode.
bool TakesOverOwnerAndMode(int descriptor, const struct stat& old) {
    struct stat status = {};
    if (fstat(descriptor, &status) != 0) return false;
    if ((status.st_uid != old.st_uid || status.st_gid != old.st_gid) &&
        fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    return fchmod(descriptor, old.st_mode & PERMISSION_BITS) == 0;
}

// The error that stopped the write, or 0.
int WriteAt(int descriptor, std::span<const uint8_t> bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t count = pwrite(descriptor, bytes.data(), bytes.size(), offset);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return count < 0 ? errno : ENOSPC;
        bytes = bytes.subspan(count);
        offset += count;
    }
    return 0;
}

std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path, int& error) {
    const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat status = {};
    if (!file || fstat(file.Get(), &status) != 0) {
        error = errno;
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(status.st_size);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t count = pread(file.Get(), bytes.data() + done, bytes.size() - done, done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            error = count < 0 ? errno : EIO;
            return std::nullopt;
        }
        done += count;
    }
    return bytes;
}

// What lies beyond the old end goes first, so that a disk that cannot take it finds the old bytes as they were; only
// then are they overwritten, in blocks that the file has already.
fileSave_t WriteInPlace(const target_t& target, std::span<const uint8_t> bytes) {
    Descriptor file{open(target.path.c_str(), O_WRONLY | O_CLOEXEC)};
    struct stat status = {};
    if (!file || fstat(file.Get(), &status) != 0) return Failed(SAVE_FAILED, "opening it in place", errno);

    const size_t oldSize = status.st_size;
    const size_t kept = std::min(oldSize, bytes.size());
    if (const int error = WriteAt(file.Get(), bytes.subspan(kept), static_cast<off_t>(kept))) {
        const bool restored = ftruncate(file.Get(), static_cast<off_t>(oldSize)) == 0;
        return Failed(restored ? SAVE_FAILED : SAVE_DAMAGED, "writing in place", error);
    }
    if (const int error = WriteAt(file.Get(), bytes.first(kept), 0)) {
        return Failed(SAVE_DAMAGED, "writing in place", error);
    }
    if (bytes.size() < oldSize && ftruncate(file.Get(), static_cast<off_t>(bytes.size())) != 0) {
        return Failed(SAVE_DAMAGED, "shortening it in place", errno);
    }
    if (fsync(file.Get()) != 0) return Failed(SAVE_DAMAGED, "flushing it to the disk", errno);
    if (const int error = file.Close()) return Failed(SAVE_DAMAGED, "closing it", error);
    return {};
}

// A file system that cannot flush a folder says so with EINVAL; the rename has been made either way.
fileSave_t SyncFolder(const std::string& path) {
    const std::string folder = FolderOf(path);
    Descriptor descriptor{open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!descriptor) return Failed(SAVE_DAMAGED, "opening its folder to flush it", errno);
    if (fsync(descriptor.Get()) != 0 && errno != EINVAL) return Failed(SAVE_DAMAGED, "flushing its folder", errno);
    return {};
}

enum placement_t { PLACED, PLACE_IN_PLACE, NOT_PLACED };

struct placed_t {
    placement_t placement = PLACED;
    fileSave_t failure;
};

// Puts the file beside the target, which holds the new bytes and is open as `descriptor`, in the target's place.
// When it must be written in place instead, the file beside is left for the caller; otherwise it is placed or gone.
placed_t Place(Descriptor& descriptor, const std::string& temporary, const target_t& target) {
    const auto giveUp = [&](fileSave_t failure) {
        unlink(temporary.c_str());
        return placed_t{NOT_PLACED, std::move(failure)};
    };
    if (fsync(descriptor.Get()) != 0) return giveUp(Failed(SAVE_FAILED, "flushing to the disk", errno));
    if (const int error = descriptor.Close()) return giveUp(Failed(SAVE_FAILED, "closing", error));

    const int refused = refusedReplacement;
    if (refused != 0 || rename(temporary.c_str(), target.path.c_str()) != 0) {
        const int error = refused != 0 ? refused : errno;
        if (target.status && IsReplacementRefusal(error)) return {PLACE_IN_PLACE};
        return giveUp(Failed(SAVE_FAILED, "replacing it", error));
    }
    if (fileSave_t synced = SyncFolder(target.path); synced.result != SAVE_DONE) return {NOT_PLACED, synced};
    return {};
}

// Whether a rename would take the old file's other names, or its owner, from it.
bool MustStayInPlace(const target_t& target) {
    return target.status && target.status->st_nlink > 1;
}

}  // namespace

fileSave_t Sys_SaveFile(const std::string& path, std::span<const uint8_t> bytes) {
    target_t target;
    if (const auto refused = Examine(path, target)) return *refused;
    if (MustStayInPlace(target)) return WriteInPlace(target, bytes);

    std::string temporary;
    Descriptor file{CreateBeside(target, temporary)};
    if (!file) {
        const int error = errno;
        if (target.status && IsFolderRefusal(error)) return WriteInPlace(target, bytes);
        return Failed(target.status ? SAVE_FAILED : SAVE_NOT_OPENED, "making a file beside it", error);
    }
    if (target.status && !TakesOverOwnerAndMode(file.Get(), *target.status)) {
        file.Close();
        unlink(temporary.c_str());
        return WriteInPlace(target, bytes);
    }
    if (const int error = WriteAt(file.Get(), bytes, 0)) {
        unlink(temporary.c_str());
        return Failed(SAVE_FAILED, "writing", error);
    }

    placed_t placed = Place(file, temporary, target);
    if (placed.placement != PLACE_IN_PLACE) return placed.failure;
    unlink(temporary.c_str());
    return WriteInPlace(target, bytes);
}

fileSave_t Sys_SaveWrittenFile(const std::string& written, const std::string& path) {
    const std::string temporary = Sys_NativePath(written);
    const auto discard = [&](fileSave_t failure) {
        unlink(temporary.c_str());
        return failure;
    };
    target_t target;
    if (auto refused = Examine(path, target)) return discard(*refused);

    Descriptor file{open(temporary.c_str(), O_RDWR | O_CLOEXEC)};
    if (!file) return discard(Failed(SAVE_FAILED, "opening what was written", errno));
    const bool keepsAll = !target.status || TakesOverOwnerAndMode(file.Get(), *target.status);
    placed_t placed = MustStayInPlace(target) || !keepsAll ? placed_t{PLACE_IN_PLACE} : Place(file, temporary, target);
    if (placed.placement != PLACE_IN_PLACE) return placed.failure;

    int error = 0;
    const std::optional<std::vector<uint8_t>> bytes = ReadWhole(temporary, error);
    if (!bytes) return discard(Failed(SAVE_FAILED, "reading what was written", error));
    unlink(temporary.c_str());
    return WriteInPlace(target, *bytes);
}

void Sys_RefuseFileReplacement(int error) {
    refusedReplacement = error;
}
