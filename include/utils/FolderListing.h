#ifndef QUILLMOOR_UTILS_FOLDERLISTING_H
#define QUILLMOOR_UTILS_FOLDERLISTING_H

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "utils/Folder.h"

// A file as a listing hands it out: its name, and its path, made only when
// asked for (most files a search reads it drops by their names).
class ListedFile {
public:
    ListedFile(const std::string& folder, const char* name, std::string& buffer)
        : folder(folder), entryName(name), buffer(buffer) {}
    const char* name() const { return entryName; }
    size_t length() {
        if (size == std::string::npos)
            size = std::strlen(entryName);
        return size;
    }
    // The folder's path and the name, in the listing's buffer.
    const std::string& path() {
        if (!made) {
            buffer.assign(folder);
            buffer.append(entryName, length());
            made = true;
        }
        return buffer;
    }

private:
    const std::string& folder;
    const char* entryName;
    std::string& buffer;
    size_t size = std::string::npos;
    bool made = false;
};

// What one listing of a folder hands out, in the order the system lists
// them: each file, each folder by its path (ending with '/'). A handler
// returning false ends the listing there.
struct FolderEntries {
    std::function<bool(ListedFile& file)> file;
    std::function<bool(const std::string& path)> folder;
};

// A handler keeping each entry's path in `kept` within `share`; the end of
// the share ends the listing.
std::function<bool(const std::string& path)> keeping(FolderWalk::Share& share,
                                                     std::vector<std::string>& kept);

// Lists the folder `path` (ending with '/'), each entry read once `read`
// allows it, links as files, dot entries only with `listDotFiles`. Below the
// depth figure (`walksBelow` false) its folders are only counted in
// `foldersBelow`. A refused read or a read error ends the listing. 0, or 1
// when it cannot be opened.
int listFolder(const std::string& path, const std::function<bool()>& read, bool listDotFiles,
               bool walksBelow, size_t& foldersBelow, const FolderEntries& entries);
// The same within `share`.
inline int listFolder(const std::string& path, FolderWalk::Share& share, bool listDotFiles,
                      bool walksBelow, size_t& foldersBelow, const FolderEntries& entries) {
    return listFolder(
        path, [&share] { return share.read(); }, listDotFiles, walksBelow, foldersBelow, entries);
}

#endif
