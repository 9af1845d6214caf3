#include "utils/FolderSearch.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "Log.h"
#include "utils/FolderListing.h"
#include "utils/random.h"
#include "utils/strings.h"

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

// With the choice uniform among `seen` files, the count at which a file
// next takes it: past each count m, the choice stays with a chance of seen
// in m, for a uniform u in (0, 1] past seen / u. u has 60 bits, from the same
// range as chanceOf's draws.
unsigned long nextTaker(unsigned long seen) {
    const unsigned long range = 1ul << 30;
    auto draw = [] { return static_cast<unsigned long>(randomInteger(int(range - 1))); };
    const unsigned __int128 u = (draw() * range + draw()) + 1; // in 1 .. 2^60
    const unsigned __int128 passed = (static_cast<unsigned __int128>(seen) << 60) / u;
    return (passed >= ~0ul) ? ~0ul : static_cast<unsigned long>(passed) + 1;
}

} // namespace

void FileChoice::offer(const std::string& path) {
    count++;
    // Each file seen is the choice with the same chance.
    if (count < next)
        return;
    pick = path;
    next = nextTaker(count);
}

void FileChoice::merge(const FileChoice& other) {
    if (other.count == 0)
        return;
    count += other.count;
    if (chanceOf(other.count, count))
        pick = other.pick;
    next = nextTaker(count);
}

void FileChoice::restart() {
    pick.clear();
    count = next = 0;
}

void FirstFile::file(const std::string& path, size_t) {
    if (candidate.empty() || (path < candidate))
        candidate = path;
}

void FirstFile::restart() {
    candidate.clear();
    found = false;
}

namespace {

// The filters of several searches as one test of a name: each ending any of
// them keeps is compared once, and each search learns which of its own rules
// (FolderSearch::file) keeps the name. The last four bytes of a name and of
// each ending are compared as one number, case folded at once, so a name that
// ends with none costs a few instructions an ending.
class NameTest {
public:
    explicit NameTest(const std::vector<FolderSearch*>& searches);

    // Tests `name` for every search at once; false when none keeps it, else
    // rule() answers for each.
    bool test(const char* name, size_t length);
    // The rule of search `i` that keeps the name tested, or -1 for none.
    long rule(size_t i) const;

private:
    struct Ending {
        uint32_t last, mask; // its last four bytes, and which of them it has
        size_t size;
        bool longer; // than four bytes: `before` holds the others
    };
    struct Wanted {
        std::vector<size_t> endings; // into `endings` below, in the filter's order
        const std::unordered_set<std::string>* names;
        bool every;
    };
    // The last four bytes of `name` (as many as it has, zeros before them),
    // 'A' to 'Z' folded, as one number.
    static uint32_t lastFour(const char* name, size_t length);

    std::vector<std::string> endingTexts; // each once
    std::vector<Ending> endings;          // one for each of them
    std::vector<std::string> before;      // each one's bytes before its last four
    std::vector<Wanted> wanted;           // one for each search
    std::vector<char> matched;            // for each ending, by the name tested
    bool anyNames = false, anyEvery = false;
    std::string lowered; // reused, so a dropped entry allocates nothing
};

uint32_t NameTest::lastFour(const char* name, size_t length) {
    uint32_t bytes = 0;
    if (length >= 4) {
        std::memcpy(&bytes, name + length - 4, 4);
    } else {
        char padded[4] = {0, 0, 0, 0};
        std::memcpy(padded + 4 - length, name, length);
        std::memcpy(&bytes, padded, 4);
    }
    // Each byte from 'A' to 'Z' gets 0x20: adding to its low seven bits
    // carries into its top bit from 'A' on and again past 'Z'.
    const uint32_t low = bytes & 0x7f7f7f7fu;
    const uint32_t fromA = low + 0x3f3f3f3fu, pastZ = low + 0x25252525u;
    const uint32_t upper = fromA & ~pastZ & ~bytes & 0x80808080u;
    return bytes | (upper >> 2);
}

NameTest::NameTest(const std::vector<FolderSearch*>& searches) {
    for (const FolderSearch* search : searches) {
        const FileFilter& filter = search->fileFilter();
        Wanted w{{}, &filter.namesKept(), filter.keepsEvery()};
        for (const std::string& ending : filter.endingsKept()) {
            auto at = std::find(endingTexts.begin(), endingTexts.end(), ending);
            w.endings.push_back(size_t(at - endingTexts.begin()));
            if (at != endingTexts.end())
                continue;
            endingTexts.push_back(ending);
            const size_t tail = std::min<size_t>(ending.size(), 4);
            const std::string ones(tail, '\xff');
            endings.push_back({lastFour(ending.data(), ending.size()), lastFour(ones.data(), tail),
                               ending.size(), ending.size() > 4});
            before.push_back(ending.substr(0, ending.size() - tail));
        }
        anyNames = anyNames || !w.names->empty();
        anyEvery = anyEvery || w.every;
        wanted.push_back(std::move(w));
    }
    matched.resize(endings.size());
}

bool NameTest::test(const char* name, size_t length) {
    const uint32_t last = lastFour(name, length);
    bool any = anyEvery;
    const Ending* e = endings.data();
    char* found = matched.data();
    for (size_t i = 0, count = endings.size(); i < count; i++) {
        found[i] = ((last & e[i].mask) == e[i].last) && (length >= e[i].size) &&
                   (!e[i].longer || endsWithFolded(name, length - 4, before[i]));
        any = any || found[i];
    }
    if (anyNames) {
        lowered.assign(name, length);
        for (char& c : lowered)
            if ((c >= 'A') && (c <= 'Z'))
                c = static_cast<char>(c - 'A' + 'a');
        any = true; // rule() looks the name up
    }
    return any;
}

long NameTest::rule(size_t i) const {
    const Wanted& w = wanted[i];
    const size_t count = w.endings.size();
    for (size_t j = 0; j < count; j++)
        if (matched[w.endings[j]])
            return long(j);
    if (!w.names->empty() && (w.names->count(lowered) > 0))
        return long(count);
    return w.every ? 0 : -1;
}

class TreeSearch {
public:
    TreeSearch(FolderWalk& walk, const std::vector<FolderSearch*>& searches)
        : walk(walk), searches(searches), names(searches) {}

    // Walks `folder`'s tree reading at most `budget` entries, or all the walk
    // has left when it is tried whole; those read.
    uint64_t walkTree(const std::string& folder, unsigned int depth, uint64_t budget);

private:
    bool allDone() const {
        return std::all_of(searches.begin(), searches.end(),
                           [](const FolderSearch* s) { return s->done(); });
    }
    void handOut(ListedFile& listed) {
        if (!names.test(listed.name(), listed.length()))
            return;
        for (size_t i = 0, count = searches.size(); i < count; i++) {
            long rule = names.rule(i);
            if ((rule >= 0) && !searches[i]->done())
                searches[i]->file(listed.path(), size_t(rule));
        }
    }
    uint64_t walkFolders(const std::vector<std::string>& folders, unsigned int depth,
                         uint64_t budget);
    // A folder that cannot be opened is named once: the walk on shares
    // names none the whole try named.
    void cannotOpen(const std::string& folder) {
        if (!reached.empty() && !(reached < folder))
            return;
        Log::get(LOG_ERROR) << "Could not open folder " << folder << '\n';
    }

    FolderWalk& walk;
    const std::vector<FolderSearch*>& searches;
    NameTest names;
    // The folder where the whole try passed a figure: it opened every
    // folder before it in tree order, which is their paths' order.
    std::string reached;
};

uint64_t TreeSearch::walkTree(const std::string& folder, unsigned int depth, uint64_t budget) {
    for (FolderSearch* search : searches)
        search->enter(folder, depth);
    const bool whole = walk.tryingWhole();
    FolderWalk::Share share =
        whole ? walk.wholeShareOf(folder) : walk.shareOf(folder, budget - budget / 2);
    std::vector<std::string> folders;
    size_t foldersBelow = 0;
    if (!whole && !share.any()) {
        share.read(); // names this folder as where the walk stopped
    } else {
        FolderEntries entries;
        entries.file = [this](ListedFile& listed) {
            handOut(listed);
            return true;
        };
        entries.folder = keeping(share, folders);
        if (listFolder(folder, share, false, walk.walksBelow(depth), foldersBelow, entries) != 0)
            cannotOpen(folder);
    }
    uint64_t read = share.readsTaken();
    if (walk.passed()) { // the whole try ends here
        if (reached.empty())
            reached = folder;
        share.release();
        return read;
    }
    for (FolderSearch* search : searches)
        search->filesListed();
    if (foldersBelow > 0)
        walk.depthReached(depth, folder, foldersBelow);

    // std::string compares bytes as unsigned values; case is not folded here.
    std::sort(folders.begin(), folders.end());
    read += walkFolders(folders, depth + 1, budget - std::min(budget, read));
    share.release();
    if (walk.passed())
        return read;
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
    for (size_t i = 0; (i < folders.size()) && !allDone() && !walk.passed(); i++) {
        uint64_t after = folders.size() - i - 1;
        // Tried whole, a tree reads what the walk has left, whatever its budget.
        left -= std::min(left, walkTree(folders[i], depth, left - after * kept));
    }
    return budget - left;
}

} // namespace

void searchTree(const std::string& folder, FolderWalk& walk,
                const std::vector<FolderSearch*>& searches) {
    TreeSearch tree(walk, searches);
    const std::string top = Folder(folder).getPath();
    walk.tryWhole();
    tree.walkTree(top, 0, walk.limits().reads);
    if (walk.endWhole())
        return;
    for (FolderSearch* search : searches)
        search->restart();
    tree.walkTree(top, 0, walk.limits().reads);
}
