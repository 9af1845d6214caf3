#ifndef QUILLMOOR_UTILS_FOLDER_H
#define QUILLMOOR_UTILS_FOLDER_H

#include <functional>
#include <string>
#include <vector>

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

// A read-only view of one directory. Its entries are listed once, on the first
// call that needs them, sorted by path; nothing on disk is ever changed.
class Folder {
public:
    Folder(std::string folder, bool listDotFiles = false);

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
};

#endif
