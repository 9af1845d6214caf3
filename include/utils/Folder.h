#ifndef QUILLMOOR_UTILS_FOLDER_H
#define QUILLMOOR_UTILS_FOLDER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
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

// What a tree keeps of the files its walk reads: those whose lower-cased name
// ends with one of `endings` or is one of `names`; every file when both are
// empty. Folders are always kept, to be walked.
class FileFilter {
public:
    FileFilter() = default;
    FileFilter(std::vector<std::string> endings, std::vector<std::string> names = {});

    // `name` as the listing gives it, any case.
    bool keeps(const char* name) const;

    // Lower-cased, in the order given.
    const std::vector<std::string>& endingsKept() const { return endings; }
    const std::unordered_set<std::string>& namesKept() const { return names; }
    bool keepsEvery() const { return endings.empty() && names.empty(); }

private:
    std::vector<std::string> endings;
    std::unordered_set<std::string> names;
    mutable std::string lowered; // reused, so a dropped entry allocates nothing
};

// What one walk over folder trees may read and keep at once. A folder takes
// at most half of what the walk has left of the entries and path bytes it
// keeps; its own listing reads at most its share of the reads (a Folder's:
// half of what the walk has left; a search's, FolderSearch.h). Past its
// share the rest of that folder is passed over. The walk's first such place
// is logged in one line and named by stopped(); a tree whose folders are
// listed once each, links never followed, ends. A search tries the walk
// whole, each folder taking all that is left (tryWhole), beside one on
// shares.
struct FolderFigures {
    uint64_t reads = inputLimits::folderEntriesRead;
    uint64_t kept = inputLimits::folderEntriesKept;
    uint64_t pathBytes = inputLimits::folderPathBytes;
    unsigned int depth = inputLimits::folderDepth;
};

// Where a walk first passed something over, and past which figure or share
// of it, as the log line names it ("past the 4000000 entries a folder walk
// reads", "past its share, 24 of the 64 entries a folder walk reads").
struct FolderStop {
    std::string folder; // empty: nothing was passed over
    std::string figure;
};

class FolderWalk {
public:
    explicit FolderWalk(FolderFigures figures = FolderFigures());

    // What one folder, `folder`, may read and keep of the walk's figures.
    class Share {
    public:
        // One more entry read; false past the share.
        bool read();
        // One more entry kept, its path `pathBytes` long; false past the share.
        bool keep(uint64_t pathBytes);
        // Whether anything is left to read at all.
        bool any() const { return readsLeft > 0; }
        uint64_t readsTaken() const { return reads; }
        // What this share kept goes back to the walk once it is dropped.
        void release();

    private:
        friend class FolderWalk;
        Share(FolderWalk& walk, std::string folder, uint64_t reads, uint64_t kept, uint64_t bytes);
        bool past(const char* what, uint64_t figure, uint64_t share);

        FolderWalk& walk;
        std::string folder;
        uint64_t readsLeft, keptLeft, bytesLeft;
        const uint64_t readsShare, keptShare, bytesShare;
        uint64_t reads = 0, kept = 0, bytes = 0;
    };
    // Half of what the walk has left to read, or at most `reads` of it.
    Share shareOf(const std::string& folder);
    Share shareOf(const std::string& folder, uint64_t reads);
    // All that the walk has left.
    Share wholeShareOf(const std::string& folder);

    // From tryWhole() to endWhole() the walk is tried whole: a share past
    // what the walk has left ends the try (passed()), nothing is logged and
    // the first stop is only noted. endWhole() then logs that stop and is
    // true when the try passed no figure; otherwise it gives back all the
    // try took, forgets its stop and is false.
    void tryWhole();
    bool endWhole();
    bool passed() const { return passedFigure; }
    // The first stop is only noted, not logged, until another walk takes it
    // (the walk on shares beside a whole try: whichever stands is logged).
    void deferStops() { deferring = true; }
    // `other`'s first stop, deferred, becomes this walk's and is logged.
    void takeStopOf(FolderWalk& other);

    const FolderFigures& limits() const { return figures; }
    // Whether the folders inside a folder `depth` folders below where its
    // tree starts are walked too.
    bool walksBelow(unsigned int depth) const { return depth < figures.depth; }
    // The `found` folders inside `folder`, that deep, are passed over.
    void depthReached(unsigned int depth, const std::string& folder, size_t found);

    // Where the walk first passed something over.
    const FolderStop& stopped() const { return stop; }

private:
    // `folder` passed over in part, past `figure`: the walk's first stop,
    // logged with `line`.
    void stoppedAt(const std::string& folder, const std::string& figure, const std::string& line);

    uint64_t readsLeft, keptLeft, bytesLeft;
    const FolderFigures figures;
    FolderStop stop;
    // While tried whole: what was left before, the stop's line not yet logged.
    bool whole = false, passedFigure = false, deferring = false;
    uint64_t readsBefore = 0, keptBefore = 0, bytesBefore = 0;
    std::string stopLine;
};

// A read-only view of one directory. Its entries are listed once, on the first
// call that needs them, sorted by path; nothing on disk is ever changed. A
// tree of Folders keeps every folder it lists: searches that keep only what
// they find walk with searchTree (utils/FolderSearch.h).
class Folder {
public:
    // A walk of its own from here, or the one given, shared with other trees;
    // with `keep`, the tree keeps only the files it names (and its folders).
    Folder(std::string folder, bool listDotFiles = false);
    Folder(std::string folder, bool listDotFiles, std::shared_ptr<FolderWalk> walk,
           std::shared_ptr<const FileFilter> keep = nullptr);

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
    // The tree is listed level by level before any of these looks at it.
    unsigned long countRecursiveFiles();
    File& getRecursiveFile(unsigned long i);
    std::string getRecursiveFileName(unsigned long i);
    void executeRemoveRecursiveFiles(std::function<bool(File& f)> func);
    void findRecursiveFilesEndingWith(std::vector<File>& found, std::string ending,
                                      bool casesensitive = false);

private:
    void createFolderItems();
    void listTree();
    unsigned long countListedFiles();
    int readFolderItems(std::vector<std::string>& foundFiles,
                        std::vector<std::string>& foundFolders);

    std::string name;
    std::string path;
    bool itemsListed;
    bool treeListed = false; // and every folder below it
    bool listDotFiles;
    std::vector<File> files;
    std::vector<Folder> folders;
    std::shared_ptr<FolderWalk> walk;
    std::shared_ptr<const FileFilter> keep; // none: every file
    unsigned int depth = 0;                 // folders below the one the walk started from
};

#endif
