#ifndef QUILLMOOR_UTILS_FOLDERSEARCH_H
#define QUILLMOOR_UTILS_FOLDERSEARCH_H

#include <memory>
#include <string>
#include <vector>

#include "utils/Folder.h"

// One search over a walk's listing of a tree. Several searches share one
// listing, each folder read once, and each keeps only what it wants: the
// walk hands it the files its filter keeps and holds nothing of them.
class FolderSearch {
public:
    explicit FolderSearch(FileFilter filter) : filter(std::move(filter)) {}
    virtual ~FolderSearch() = default;

    const FileFilter& fileFilter() const { return filter; }

    // The walk enters `folder` (its path, ending with '/'), `depth` folders
    // below where it started, hands its files in the order the system lists
    // them, then says that its files are listed; its folders are entered
    // next, in sorted order, and then it is left. So a tree is walked in
    // tree order: a folder's files before the trees of its folders.
    virtual void enter(const std::string& folder, unsigned int depth) {
        (void)folder;
        (void)depth;
    }
    // `rule` says what in the filter kept it: the index of the first of its
    // endings the name ends with, the number of endings for one of its
    // names, 0 when it keeps every file.
    virtual void file(const std::string& path, size_t rule) = 0;
    virtual void filesListed() {}
    virtual void leave() {}
    // True once the search wants nothing more; the walk ends when all are.
    virtual bool done() const { return false; }
    // A search of the same kind and filter that has been handed nothing (the
    // walk on shares beside a whole try), and what it found taken over.
    virtual std::unique_ptr<FolderSearch> twin() const = 0;
    virtual void takeFrom(FolderSearch& twin) = 0;

private:
    FileFilter filter;
};

// A file chosen uniformly at random among those its filter keeps (one kept
// at a time: each new one takes the place with a chance of one in those
// seen, drawn as how many are passed over until the next one takes it).
class FileChoice : public FolderSearch {
public:
    explicit FileChoice(FileFilter filter) : FolderSearch(std::move(filter)) {}
    void file(const std::string& path, size_t) override { offer(path); }
    std::unique_ptr<FolderSearch> twin() const override;
    void takeFrom(FolderSearch& twin) override;
    void offer(const std::string& path);
    // Takes in `other`'s choice, made among files none of which this one has
    // seen: the result is uniform over both.
    void merge(const FileChoice& other);
    // Empty when there was none.
    const std::string& chosen() const { return pick; }
    unsigned long seen() const { return count; }

private:
    std::string pick;
    unsigned long count = 0;
    unsigned long next = 0; // the count at which a file next takes the place
};

// The first file its filter keeps in tree order; the search is done once
// a folder holding one is listed.
class FirstFile : public FolderSearch {
public:
    explicit FirstFile(FileFilter filter) : FolderSearch(std::move(filter)) {}
    void file(const std::string& path, size_t) override;
    void filesListed() override { found = !candidate.empty(); }
    bool done() const override { return found; }
    std::unique_ptr<FolderSearch> twin() const override;
    void takeFrom(FolderSearch& twin) override;
    // Empty when there was none.
    const std::string& first() const { return candidate; }

private:
    std::string candidate; // the folder's own files sort by path
    bool found = false;
};

// Walks the tree at `folder` (as Folder normalises it) depth first, in tree
// order, for `searches`, on `walk`'s figures, each folder read once and each
// file's name tested once for all of them. A tree within the figures as a
// whole is walked whole. Beside that whole try, each search's twin is handed
// what a walk on shares would hand it, from the same listing: each folder's
// own listing reads at most half of what its tree may read; the rest goes to
// the trees of its folders, each taking what its siblings after it leave,
// with half of an even share kept for each of them. Where the whole try
// passes a figure, the listing goes on for the twins alone and what they
// found stands. So neither a huge folder nor many folders together leave
// nothing for the games beside them, and what is held at once is the
// folders on the way down and those still to enter.
void searchTree(const std::string& folder, FolderWalk& walk,
                const std::vector<FolderSearch*>& searches);

#endif
