#ifndef QUILLMOOR_UTILS_SAFEWRITE_H
#define QUILLMOOR_UTILS_SAFEWRITE_H

#include <functional>
#include <string>

// Whole files written so that a failure never leaves a partial or empty file:
// every write, the sync to the disk and the close are checked, and a file
// that could not be completed is removed. They work on file systems without
// locks and without unnamed files (O_TMPFILE) alike. None follows a symbolic link at the target, so
// nothing is ever written where a link points. They leave logging to the
// caller, who knows what the file is for: on failure `reason` holds the
// system's words ("No space left on device").

// Codes of the writers; each names the step that failed.
const int writeTaken = -1;         // something is at the name already
const int writeNotCreated = -2;    // the file (or the temporary beside it) could not be made
const int writeIncomplete = -3;    // a write failed: full disk, size limit, I/O error
const int writeNotClosed = -4;     // the close reported an error
const int writeNotReplaced = -5;   // the finished temporary could not take the name
const int writeNotSynced = -6;     // the data could not be brought to the disk
const int writeNameNotSynced = -7; // the file has its name, but the folder could not be synced

// Makes the file `path` and writes `bytes` into it. Anything already at path,
// a dangling symbolic link included, is refused with writeTaken.
int writeNewFile(const std::string& path, const std::string& bytes, std::string& reason);

// Writes `bytes` to a new temporary file in the folder of `path`, then renames
// it to path: until the new contents are complete the old ones stay. Only a
// regular file (or nothing) at path is replaced; a symbolic link, folder, pipe
// or device there is refused with writeTaken, without being opened.
int replaceFile(const std::string& path, const std::string& bytes, std::string& reason);

// Adds `bytes` to the end of the regular file at path, made when missing,
// under the file's lock where the file system gives locks. A failed write
// removes only its own bytes, and only while the file still ends with them
// (another process may have added to it since; an unlocked one may, too):
// the file goes back to where this append began, or the file it made goes.
// Otherwise the part written stays, and the reason says so. Anything but a
// regular file at path is refused with writeTaken, as by replaceFile.
int appendToFile(const std::string& path, const std::string& bytes, std::string& reason);

// Writes `bytes` to a temporary file, then gives it the first free name of
// stem + "-" + number + ending, from `number` on: the numbered file appears
// whole or not at all. number ends past every name tried and `name` is the
// last one, the name the file was for when the write fails. A name that is
// taken (by anything, a link included) is passed over, never replaced.
int writeNumberedFile(const std::string& stem, const std::string& ending, int& number,
                      const std::string& bytes, std::string& name, std::string& reason);
// The same with the numbers tried drawn from `next`, one call for each, so
// that a counter shared with others hands each number out once.
int writeNumberedFile(const std::string& stem, const std::string& ending,
                      const std::function<int()>& next, const std::string& bytes, std::string& name,
                      std::string& reason);

// Writes all of bytes to fd, syncs them to the disk and closes it, each
// checked (writeIncomplete, writeNotSynced, writeNotClosed).
int writeAllAndClose(int fd, const std::string& bytes, std::string& reason);

// The name a temporary of the writers has beside `path` while it has one
// (utils/TemporaryFile.h), in mkstemp's form: the folder of path, then "." +
// its name + ".quillmoor-tmp-XXXXXX". No file of a user's has that marker.
std::string temporaryPattern(const std::string& path);

// A process ended during a write (killed, power lost) may leave a named
// temporary behind. These remove such leftovers, of the file at `path` or of
// every numbered file of writeNumberedFile, and log each one removed. Only
// regular files named exactly like our temporaries go, none a running writer
// holds, and no other file is ever removed. One that cannot be locked (no
// locks on the file system) stays: a running writer may still hold it.
void removeUnfinishedWrites(const std::string& path);
void removeUnfinishedNumberedWrites(const std::string& stem, const std::string& ending);

#endif
