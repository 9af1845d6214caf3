#ifndef QUILLMOOR_USERFOLDERS_H
#define QUILLMOOR_USERFOLDERS_H

#include <memory>
#include <string>
#include <vector>

#include "TextureManager.h"

// share/Quillmoor below the install prefix.
std::string installShareFolder();

// Where the shipped data files are looked for, in order: the data folder of
// the tree the program was built from, then the install prefix's share folder.
std::vector<std::string> shippedDataFolders();

// Where the "sshot" command's pictures go: the screenshot folder below the
// base folder and the short version text, to which Render::screenShot adds
// the number and ending.
std::string screenshotStem();

// The folders a fresh user does not have yet: the base, pak and data folders of
// the current settings and the screenshot folder below the base folder. The
// data folder gets the splash picture the program ships when it has none (or
// an empty one a failed copy left), so a first start shows the menu (which
// says where the game files go). What an earlier run ended mid-write left
// there (the temporaries of the splash copy and of screenshots) is removed.
void prepareUserFolders();

// Copies the shipped splash picture to `splash` through a temporary file, so
// a full disk leaves no partial picture and the next start copies again. 0;
// -1 it could not be read or written; -2 no memory was left for it (the
// warning names both files). The copy is whole or absent, never cut.
int copySplash(const std::string& shipped, const std::string& splash);

// The splash picture of the pak and data folders (TextureManager::
// initializeSplash, the pak folder's charged to `shared`, the choice of
// `found` when given); when neither gives one, the first shipped picture that loads, else a plain
// colour, with a warning: a broken picture never stops a start. 0 once system
// slot 1 holds a picture.
int loadSplashPicture(const std::vector<std::string>& shippedFolders = shippedDataFolders(),
                      PictureBudget* shared = nullptr, const FileChoice* found = nullptr);

#endif
