#ifndef QUILLMOOR_USERFOLDERS_H
#define QUILLMOOR_USERFOLDERS_H

#include <string>
#include <vector>

// The folders a fresh user does not have yet: the base, pak and data folders of
// the current settings and the screenshot folder below the base folder. The
// data folder gets the splash picture the program ships when it has none, so a
// first start shows the menu (which says where the game files go).
void prepareUserFolders();

// Where the shipped data files are looked for, in order: the data folder of
// the tree the program was built from, then the install prefix's share folder.
std::vector<std::string> shippedDataFolders();

#endif
