/*
 * Lists a folder's files and sub-folders only when first asked, under a FolderWalk that caps how
 * many entries a walk reads, how many it keeps and how many path bytes those kept entries take.
 * Each folder takes a Share, by default half of what the walk has left, and charges every read and
 * kept entry to both the share and the walk. Sub-folders use the parent's walk and FileFilter and
 * sit one level deeper. A whole try saves the counters first, so endWhole can roll the walk back
 * when any figure was passed and hold back its stop message until the walk is known to stand.
 */
#include "utils/Folder.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "Log.h"
#include "global/global.h"
#include "utils/FolderListing.h"
#include "utils/filesystem.h"
#include "utils/strings.h"

namespace {

// Position of the '/' before the last element, searching backwards from the
// second-to-last character so that a trailing '/' is skipped.
size_t lastElementDelimiter(const std::string& s) {
    // A string of one character has no second-to-last position to search from, so a plain find
    // answers: "/" gives 0 and "a" gives npos.
    if (s.length() <= 1)
        return s.find('/');
    return s.rfind('/', s.length() - 2);
}

// The last element of a path; a trailing '/' is kept.
std::string lastElement(const std::string& s) {
    // Example: "/a/b/" finds the '/' at 2 and gives "b/"; "b" has no '/' and is returned whole.
    size_t pos = lastElementDelimiter(s);
    if (pos == std::string::npos)
        return s;
    return s.substr(pos + 1);
}

} // namespace

File::File(std::string file) : path(file) {
    // The name is lower-cased so that it matches filter names, which are lowered too, whatever the
    // ASCII case.
    name = lowerAscii(lastElement(path));
}

FileFilter::FileFilter(std::vector<std::string> endingsKept, std::vector<std::string> namesKept) {
    for (std::string& ending : endingsKept)
        endings.push_back(lowerAscii(ending));
    for (std::string& name : namesKept)
        names.insert(lowerAscii(name));
}

// The empty-names test comes before lowering, so a name that no ending kept is never copied;
// `lowered` is a member buffer reused across calls.
bool FileFilter::keeps(const char* name) const {
    if (keepsEvery())
        return true;
    const size_t length = std::strlen(name);
    for (const std::string& ending : endings)
        if (endsWithFolded(name, length, ending))
            return true;
    if (names.empty())
        return false;
    assignLowerAscii(lowered, name, length);
    return names.count(lowered) > 0;
}

FolderWalk::FolderWalk(FolderFigures figures)
    : readsLeft(figures.reads), keptLeft(figures.kept), bytesLeft(figures.pathBytes),
      figures(figures) {}

// Half of what is left, the last one included.
static uint64_t half(uint64_t left) {
    // Rounds up: 5 gives 3, 1 gives 1 and 0 gives 0, so the last unit left can still be handed
    // out.
    return left - left / 2;
}

// Reads are capped by what the walk has left at this moment; the starting sizes are kept apart so
// that a cut can name its share in the log.
FolderWalk::Share::Share(FolderWalk& walk, std::string folder, uint64_t reads, uint64_t kept,
                         uint64_t bytes)
    : walk(walk), folder(std::move(folder)), readsLeft(std::min(reads, walk.readsLeft)),
      keptLeft(kept), bytesLeft(bytes), readsShare(readsLeft), keptShare(kept), bytesShare(bytes) {}

FolderWalk::Share FolderWalk::shareOf(const std::string& folder) {
    return shareOf(folder, half(readsLeft));
}

FolderWalk::Share FolderWalk::shareOf(const std::string& folder, uint64_t reads) {
    return Share(*this, folder, reads, half(keptLeft), half(bytesLeft));
}

FolderWalk::Share FolderWalk::wholeShareOf(const std::string& folder) {
    return Share(*this, folder, readsLeft, keptLeft, bytesLeft);
}

// A whole try marks a passed figure instead of logging it, and saves the counters so endWhole can
// undo everything the try spent.
void FolderWalk::tryWhole() {
    whole = true;
    passedFigure = false;
    readsBefore = readsLeft;
    keptBefore = keptLeft;
    bytesBefore = bytesLeft;
}

// True when the try passed no figure, and its one held-back stop line is logged. Otherwise the
// counters return to their saved values and the stop is forgotten, so a second walk starts from
// the same figures.
bool FolderWalk::endWhole() {
    whole = false;
    if (!passedFigure) {
        if (!stopLine.empty())
            Log::get(LOG_ERROR) << stopLine << '\n';
        stopLine.clear();
        return true;
    }
    passedFigure = false;
    readsLeft = readsBefore;
    keptLeft = keptBefore;
    bytesLeft = bytesBefore;
    stop = FolderStop();
    stopLine.clear();
    return false;
}

void FolderWalk::takeStopOf(FolderWalk& other) {
    // Takes the other walk's stop and logs its held-back line, then clears that line so it is
    // logged only once.
    stop = other.stop;
    if (!other.stopLine.empty())
        Log::get(LOG_ERROR) << other.stopLine << '\n';
    other.stopLine.clear();
}

bool FolderWalk::Share::read() {
    // An empty share stops the reader, and past() records where the walk stopped.
    if (readsLeft == 0)
        return past("entries a folder walk reads", walk.figures.reads, readsShare);
    readsLeft--;
    walk.readsLeft--;
    reads++;
    return true;
}

bool FolderWalk::Share::keep(uint64_t pathBytes) {
    // The count is checked before the bytes, so a full count is the one reported even when the
    // bytes are also short.
    if (keptLeft == 0)
        return past("entries a folder walk keeps", walk.figures.kept, keptShare);
    if (pathBytes > bytesLeft)
        return past("bytes of paths a folder walk keeps", walk.figures.pathBytes, bytesShare);
    keptLeft--;
    walk.keptLeft--;
    kept++;
    bytesLeft -= pathBytes;
    walk.bytesLeft -= pathBytes;
    bytes += pathBytes;
    return true;
}

void FolderWalk::Share::release() {
    // Only kept entries and bytes go back to the walk; reads stay spent. Zeroing them means a
    // second release adds nothing.
    walk.keptLeft += kept;
    walk.bytesLeft += bytes;
    kept = bytes = 0;
}

// A share smaller than the figure is named with its size, so a cut after a
// few hundred entries never reads as the walk's whole figure.
bool FolderWalk::Share::past(const char* what, uint64_t figure, uint64_t share) {
    // A whole try logs nothing here and only marks the pass, which endWhole then reads.
    if (walk.whole) {
        walk.passedFigure = true;
        return false;
    }
    std::string past = "the " + std::to_string(figure) + " " + what;
    std::string named = past, logged = "its share of " + past;
    // With a figure of 1000 and a share of 500, the figure text reads "past its share, 500 of the
    // 1000 entries a folder walk reads".
    if (share < figure)
        named = logged = "its share, " + std::to_string(share) + " of " + past;
    walk.stoppedAt(folder, "past " + named,
                   "Folder \"" + folder + "\" is past " + logged + ": the rest are passed over!");
    return false;
}

void FolderWalk::depthReached(unsigned int depth, const std::string& folder, size_t found) {
    std::string deep = std::to_string(depth) + " folders deep, as deep as a folder walk goes";
    stoppedAt(folder, deep,
              "Folder \"" + folder + "\" is " + deep + ": its folders (" + std::to_string(found) +
                  ") are passed over!");
}

void FolderWalk::stoppedAt(const std::string& folder, const std::string& figure,
                           const std::string& line) {
    // Only the first stop of a walk is recorded and reported; later stops are ignored.
    if (!stop.folder.empty())
        return;
    stop = {folder, figure};
    if (whole || deferring)
        stopLine = line; // logged once the walk is known to stand
    else
        Log::get(LOG_ERROR) << line << '\n';
}

Folder::Folder(std::string folder, bool listDotFiles)
    : Folder(std::move(folder), listDotFiles, std::make_shared<FolderWalk>()) {}

Folder::Folder(std::string folder, bool listDotFiles, std::shared_ptr<FolderWalk> walk,
               std::shared_ptr<const FileFilter> keep)
    : itemsListed(false), listDotFiles(listDotFiles), walk(std::move(walk)), keep(std::move(keep)) {
    // "" and "." give the working directory, "./x" or ".\x" appends what follows the dot, "~" or
    // "~/x" starts from the home directory, and any other relative name is joined to the working
    // directory with '/'.
    if (folder.empty() || (folder == ".")) {
        path = getCurrentWorkingDirectory();
    } else if ((folder[0] == '.') && ((folder[1] == '/') || (folder[1] == '\\'))) {
        path = getCurrentWorkingDirectory() + folder.substr(1);
    } else if (folder[0] == '/') {
        path = folder;
    } else if (folder[0] == '~') {
        path = getHomeDirectory();
        std::cout << "Home: " << path << std::endl;
        if (folder.length() > 1)
            path += folder.substr(1);
    } else {
        path = getCurrentWorkingDirectory() + "/" + folder;
    }

    path = convertPathDelimiter(path);

    // The trailing '/' is dropped before lower-casing, so "/a/B/" is named "b".
    name = lastElement(path);
    if (!name.empty() && (name.back() == '/'))
        name.pop_back();
    name = lowerAscii(name);

    // Every path ends with '/', and lastElementDelimiter skips that '/' when getParent looks for
    // the element before it.
    if (path.empty() || (path.back() != '/'))
        path += '/';
}

// Each accessor lists the folder on first use; later calls reuse that same list.
unsigned long Folder::fileCount() {
    createFolderItems();
    return files.size();
}

File& Folder::getFile(unsigned long i) {
    createFolderItems();
    assertLessThan(i, files.size());
    return files.at(i);
}

unsigned long Folder::folderCount() {
    createFolderItems();
    return folders.size();
}

Folder& Folder::getFolder(unsigned long i) {
    createFolderItems();
    assertLessThan(i, folders.size());
    return folders.at(i);
}

Folder Folder::getParent() {
    // Example: "/a/b/" gives "/a", while "/" gives an empty parent, which becomes "/" again. The
    // parent gets a fresh walk of its own and no filter.
    size_t pos = lastElementDelimiter(path);
    std::string parent;
    if (pos != std::string::npos)
        parent = path.substr(0, pos);
    if (parent.empty())
        parent = "/";
    return Folder(parent, listDotFiles);
}

void Folder::executeRemoveFiles(std::function<bool(File& f)> func) {
    createFolderItems();
    // The index advances only past kept files, because erase shifts the next file into the current
    // place.
    for (unsigned long i = 0; i < files.size();) {
        if (func(files.at(i)))
            files.erase(files.begin() + static_cast<long>(i));
        else
            i++;
    }
}

void Folder::findFilesEndingWith(std::vector<File>& found, std::string ending, bool casesensitive) {
    createFolderItems();
    for (auto& file : files)
        if (stringEndsWith(file.getName(), ending, casesensitive))
            found.push_back(file);
}

void Folder::createFolderItems() {
    // A folder is listed only once; a failed or cut-off listing is never retried.
    if (itemsListed)
        return;

    std::vector<std::string> foundFiles, foundFolders;
    // On failure the folder still counts as listed, with nothing in it.
    if (readFolderItems(foundFiles, foundFolders) != 0)
        Log::get(LOG_ERROR) << "Could not open folder " << path << '\n';

    // std::string compares bytes as unsigned values; case is not folded here.
    std::sort(foundFiles.begin(), foundFiles.end());
    std::sort(foundFolders.begin(), foundFolders.end());

    for (auto& f : foundFiles)
        files.emplace_back(f);
    for (auto& f : foundFolders) {
        folders.emplace_back(f, listDotFiles, walk, keep);
        // Sub-folders use this walk and this filter one level deeper, so walksBelow can cut the
        // tree at the depth figure.
        folders.back().depth = depth + 1;
    }

    itemsListed = true;
}

// Reads this folder's entries within its share of the walk and keeps the
// files the tree keeps and the folders to walk; what was kept so far stays.
int Folder::readFolderItems(std::vector<std::string>& foundFiles,
                            std::vector<std::string>& foundFolders) {
    // The share is half of what the walk has left to read, so one folder and those below it cannot
    // use up all that remains.
    FolderWalk::Share share = walk->shareOf(path);
    if (!share.any()) {
        share.read(); // names this folder as where the walk stopped
        return 0;
    }
    size_t foldersBelow = 0; // found at the depth figure, not walked
    FolderEntries entries;
    auto keepFile = keeping(share, foundFiles);
    entries.file = [&](ListedFile& listed) {
        // A file the filter rejects returns true without being kept, so the listing goes on; a
        // kept file that finds the share full returns false and ends the listing.
        return ((keep != nullptr) && !keep->keeps(listed.name())) || keepFile(listed.path());
    };
    entries.folder = keeping(share, foundFolders);
    // Folders at the depth figure are only counted in foldersBelow, and are then reported once
    // with their number.
    if (listFolder(path, share, listDotFiles, walk->walksBelow(depth), foldersBelow, entries) != 0)
        return 1;
    if (foldersBelow > 0)
        walk->depthReached(depth, path, foldersBelow);
    return 0;
}
