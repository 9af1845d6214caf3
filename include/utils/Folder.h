#ifndef QUILLMOOR_UTILS_FOLDER_H
#define QUILLMOOR_UTILS_FOLDER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utils/inputLimits.h"

// One entry of a folder listing: the path as given and its lower-cased last
// element.
class File {
public:
    File(std::string file);

    std::string& getName() { return name; }
    std::string& getPath() { return path; }

private:
    std::string name;
    std::string path;
};

// What one walk over a folder tree may read: the folder it starts from and
// every folder below it share one, and so may several trees searched together.
// Past a figure the walk logs one line (the first time) and passes over the
// rest; a tree whose folders are listed once each, links never followed,
// ends.
class FolderWalk {
public:
    explicit FolderWalk(uint64_t entries = inputLimits::folderEntries,
                        uint64_t pathBytes = inputLimits::folderPathBytes,
                        unsigned int depth = inputLimits::folderDepth)
        : entriesLeft(entries), bytesLeft(pathBytes), entryFigure(entries), byteFigure(pathBytes),
          depthFigure(depth) {}

    // Takes one entry about to be read in `folder`, its path `pathBytes`
    // long: false once the walk has read all it may, and ever after.
    bool takeEntry(const std::string& folder, uint64_t pathBytes);
    // Whether the `found` folders inside `folder`, itself `depth` folders
    // below where the walk started, are walked too.
    bool goesBelow(unsigned int depth, const std::string& folder, size_t found);

private:
    uint64_t entriesLeft;
    uint64_t bytesLeft;
    const uint64_t entryFigure;
    const uint64_t byteFigure;
    const unsigned int depthFigure;
    bool ended = false; // past a figure of what it reads: it reads no more
    bool depthLogged = false;
};

// A read-only view of one directory. Its entries are listed once, on the first
// call that needs them, sorted by path; nothing on disk is ever changed.
class Folder {
public:
    // A walk of its own from here, or the one given, shared with other trees.
    Folder(std::string folder, bool listDotFiles = false);
    Folder(std::string folder, bool listDotFiles, std::shared_ptr<FolderWalk> walk);

    std::string& getName() { return name; }
    std::string& getPath() { return path; }

    unsigned long fileCount();
    File& getFile(unsigned long i);

    unsigned long folderCount();
    Folder& getFolder(unsigned long i);

    // A new, unlisted folder on the parent directory.
    Folder getParent();

    // Drops from the in-memory list every file for which f returns true.
    void executeRemoveFiles(std::function<bool(File& f)> func);

    // Appends (never clears) the files whose name ends with ending.
    void findFilesEndingWith(std::vector<File>& found, std::string ending,
                             bool casesensitive = false);

    // Whole tree: own files first, then each sub-folder's tree, all sorted.
    unsigned long countRecursiveFiles();
    File& getRecursiveFile(unsigned long i);
    std::string getRecursiveFileName(unsigned long i);
    void executeRemoveRecursiveFiles(std::function<bool(File& f)> func);
    void findRecursiveFilesEndingWith(std::vector<File>& found, std::string ending,
                                      bool casesensitive = false);

private:
    void createFolderItems();
    int readFolderItems(std::vector<std::string>& foundFiles,
                        std::vector<std::string>& foundFolders);

    std::string name;
    std::string path;
    bool itemsListed;
    bool listDotFiles;
    std::vector<File> files;
    std::vector<Folder> folders;
    std::shared_ptr<FolderWalk> walk;
    unsigned int depth = 0; // folders below the one the walk started from
};

#endif
