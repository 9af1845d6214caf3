#include "utils/Folder.h"

#include "global/global.h"
#include "utils/strings.h"

// Tree order: a folder's own files, then each sub-folder's tree, depth first.
// The tree is listed level by level first, so what the walk may read goes to
// the shallow folders before the deep ones, whatever their names.

void Folder::listTree() {
    if (treeListed)
        return;
    std::vector<Folder*> level{this};
    while (!level.empty()) {
        std::vector<Folder*> next;
        for (Folder* folder : level) {
            folder->createFolderItems();
            folder->treeListed = true; // once this loop ends
            // A listed folder's own list never changes again, so these stay.
            for (Folder& below : folder->folders)
                next.push_back(&below);
        }
        level.swap(next);
    }
}

unsigned long Folder::countRecursiveFiles() {
    listTree();
    return countListedFiles();
}

unsigned long Folder::countListedFiles() {
    unsigned long count = files.size();
    for (auto& folder : folders)
        count += folder.countListedFiles();
    return count;
}

File& Folder::getRecursiveFile(unsigned long i) {
    assertLessThan(i, countRecursiveFiles());
    if (i < files.size())
        return files.at(i);
    i -= files.size();
    for (auto& folder : folders) {
        unsigned long count = folder.countRecursiveFiles();
        if (i < count)
            return folder.getRecursiveFile(i);
        i -= count;
    }
    // Unreachable: the assertion above holds the count of the whole tree.
    return files.at(0);
}

std::string Folder::getRecursiveFileName(unsigned long i) {
    assertLessThan(i, countRecursiveFiles());
    if (i < files.size())
        return files.at(i).getName();
    i -= files.size();
    for (auto& folder : folders) {
        unsigned long count = folder.countRecursiveFiles();
        if (i < count)
            return folder.getName() + "/" + folder.getRecursiveFileName(i);
        i -= count;
    }
    return files.at(0).getName();
}

void Folder::executeRemoveRecursiveFiles(std::function<bool(File& f)> func) {
    listTree();
    executeRemoveFiles(func);
    for (auto& folder : folders)
        folder.executeRemoveRecursiveFiles(func);
}

void Folder::findRecursiveFilesEndingWith(std::vector<File>& found, std::string ending,
                                          bool casesensitive) {
    listTree();
    findFilesEndingWith(found, ending, casesensitive);
    for (auto& folder : folders)
        folder.findRecursiveFilesEndingWith(found, ending, casesensitive);
}
