#ifndef QUILLMOOR_UTILS_TEMPORARYFILE_H
#define QUILLMOOR_UTILS_TEMPORARYFILE_H

#include <string>
#include <sys/types.h>

// The file the writers of utils/safeWrite.h fill before it takes its final
// name. It is locked from the moment it exists until it has that name or is
// gone, so the start-up clean-up of another run (removeUnfinishedWrites)
// never takes it: where the file system allows it is made without a name
// (O_TMPFILE) and linked in only when whole; elsewhere it is made under a
// name of temporaryPattern, locked, and made again should that name have been
// taken away before the lock. Where the file system gives no locks it goes
// on unlocked: the clean-up cannot lock it either and so leaves it. Its data
// reach the disk before it takes the final name, and the folder's entry
// after, so that a crash or lost power leaves the old file or the new one,
// whole. One that never gets its final name is removed when the object goes.
// Codes are those of utils/safeWrite.h; `reason` holds the system's words.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes the temporary for `path` in its folder with the permissions
    // `mode`: unnamed where the file system can, else as by openNamed.
    int open(const std::string& path, mode_t mode, std::string& reason);

    // Makes it under a name of temporaryPattern(path) in every case.
    int openNamed(const std::string& path, mode_t mode, std::string& reason);

    // Writes all of bytes, syncs them to the disk and closes the file for
    // writing (a full disk may only show there); the lock stays.
    int fill(const std::string& bytes, std::string& reason);

    // Gives the filled file the name `target` unless something stands there
    // already: writeTaken then, and the temporary stays for another try.
    int takeFreeName(const std::string& target, std::string& reason);

    // Gives the filled file the name `target`, replacing what is there.
    int replace(const std::string& target, std::string& reason);

    // Its name while it has one of temporaryPattern's, else empty.
    const std::string& temporaryName() const { return name; }

    // True when a name could not be given because the file system would not
    // link the unnamed file in: made again by openNamed, it can take one.
    bool linkRefused() const { return unlinkable; }

private:
    int linkAt(const std::string& target) const;
    int nameUnnamed(const std::string& path, std::string& reason);

    int writer = -1; // written through, closed by fill
    int lock = -1;   // the same open file, holding the lock to the end
    std::string name;
    bool unlinkable = false;
};

// True while `name` is the file open at fd: not taken away, nor given to
// another file, since fd was opened.
bool stillNamed(int fd, const std::string& name);

// Takes fd's exclusive lock, waiting while another process holds it. 0 when
// locked and where the file system gives no locks (NFSv3 without its lock
// daemon, Lustre mounted noflock); -1 with errno for any other failure.
int lockWherePossible(int fd);

// Brings fd's data to the disk (fsync); 0 also where the file system has
// nothing to sync. -1 with errno on failure.
int syncToDisk(int fd);

// Brings the folder entries of path's folder to the disk, so that a name
// just given survives a crash: writeNameNotSynced when that fails. A folder
// that cannot be opened for reading (write and search rights only) is left.
int syncFolderOf(const std::string& path, std::string& reason);

#endif
