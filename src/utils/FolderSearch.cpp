#include "utils/FolderSearch.h"

#include <algorithm>

#include "Log.h"
#include "utils/FolderListing.h"
#include "utils/random.h"

namespace {

// True with a chance of `chances` in `count`, drawn from one range whatever
// the count: the random helper keeps a distribution for each range it is
// asked for, so a range per count would keep one per file seen. Counts stay
// far below the range (a walk reads at most a few million entries).
bool chanceOf(unsigned long chances, unsigned long count) {
    const unsigned long range = 1ul << 30;
    count = std::min(count, range);
    if (chances >= count)
        return true;
    const unsigned long whole = range - range % count; // as many of each remainder
    unsigned long drawn;
    do
        drawn = static_cast<unsigned long>(randomInteger(static_cast<int>(range - 1)));
    while (drawn >= whole);
    return drawn % count < chances;
}

} // namespace

void FileChoice::offer(const std::string& path) {
    count++;
    // Each file seen is the choice with the same chance.
    if (chanceOf(1, count))
        pick = path;
}

void FileChoice::merge(const FileChoice& other) {
    if (other.count == 0)
        return;
    count += other.count;
    if (chanceOf(other.count, count))
        pick = other.pick;
}

void FirstFile::file(const std::string& path) {
    if (candidate.empty() || (path < candidate))
        candidate = path;
}

namespace {

class TreeSearch {
public:
    TreeSearch(FolderWalk& walk, const std::vector<FolderSearch*>& searches)
        : walk(walk), searches(searches) {}

    // Walks `folder`'s tree reading at most `budget` entries; those read.
    uint64_t walkTree(const std::string& folder, unsigned int depth, uint64_t budget);

private:
    bool allDone() const {
        return std::all_of(searches.begin(), searches.end(),
                           [](const FolderSearch* s) { return s->done(); });
    }
    void handOut(const char* name, const std::string& path) {
        for (FolderSearch* search : searches)
            if (!search->done() && search->keeps(name))
                search->file(path);
    }
    uint64_t walkFolders(const std::vector<std::string>& folders, unsigned int depth,
                         uint64_t budget);

    FolderWalk& walk;
    const std::vector<FolderSearch*>& searches;
};

uint64_t TreeSearch::walkTree(const std::string& folder, unsigned int depth, uint64_t budget) {
    for (FolderSearch* search : searches)
        search->enter(folder, depth);
    FolderWalk::Share share = walk.shareOf(folder, budget - budget / 2);
    std::vector<std::string> folders;
    size_t foldersBelow = 0;
    if (!share.any()) {
        share.read(); // names this folder as where the walk stopped
    } else {
        FolderEntries entries;
        entries.file = [this](const char* name, const std::string& path) {
            handOut(name, path);
            return true;
        };
        entries.folder = keeping(share, folders);
        if (listFolder(folder, share, false, walk.walksBelow(depth), foldersBelow, entries) != 0)
            Log::get(LOG_ERROR) << "Could not open folder " << folder << '\n';
    }
    for (FolderSearch* search : searches)
        search->filesListed();
    if (foldersBelow > 0)
        walk.depthReached(depth, folder, foldersBelow);

    // std::string compares bytes as unsigned values; case is not folded here.
    std::sort(folders.begin(), folders.end());
    uint64_t read = share.readsTaken();
    read += walkFolders(folders, depth + 1, budget - read);
    share.release();
    for (FolderSearch* search : searches)
        search->leave();
    return read;
}

uint64_t TreeSearch::walkFolders(const std::vector<std::string>& folders, unsigned int depth,
                                 uint64_t budget) {
    if (folders.empty())
        return 0;
    const uint64_t kept = budget / (2 * folders.size()); // for each folder still to walk
    uint64_t left = budget;
    for (size_t i = 0; (i < folders.size()) && !allDone(); i++) {
        uint64_t after = folders.size() - i - 1;
        left -= walkTree(folders[i], depth, left - after * kept);
    }
    return budget - left;
}

} // namespace

void searchTree(const std::string& folder, FolderWalk& walk,
                const std::vector<FolderSearch*>& searches) {
    TreeSearch search(walk, searches);
    search.walkTree(Folder(folder).getPath(), 0, walk.limits().reads);
}
