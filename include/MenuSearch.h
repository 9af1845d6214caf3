#ifndef QUILLMOOR_MENUSEARCH_H
#define QUILLMOOR_MENUSEARCH_H

#include <string>
#include <vector>

#include "utils/FolderSearch.h"

// What the start menu looks for in the pak folder: the game-flow scripts
// (files whose names end with "tombpc.dat"), in tree order, the first
// inputLimits::menuScripts of them kept, and for each a title picture chosen
// uniformly among the pictures of its folder's tree. It keeps nothing else.
class ScriptSearch : public FolderSearch {
public:
    struct Script {
        std::string path;
        FileChoice picture;
    };

    ScriptSearch();
    void enter(const std::string& folder, unsigned int depth) override;
    void file(const std::string& path, size_t rule) override;
    void filesListed() override;
    void leave() override;
    std::unique_ptr<FolderSearch> twin() const override;
    void takeFrom(FolderSearch& twin) override;

    std::vector<Script>& scripts() { return kept; }
    // Every script found, kept or not.
    unsigned long found() const { return count; }

    FolderStop stop; // where the walk it was on first passed something over

private:
    size_t scriptRule; // the filter's rule of the scripts
    std::vector<Script> kept;
    unsigned long count = 0;
    // The scripts of the folder being listed (the first ones by path).
    std::vector<std::string> here;
    unsigned long hereCount = 0;
    // One for each folder the walk is in, from the top: the choice among the
    // pictures of its tree walked so far, and the kept scripts it holds.
    // Each picture is offered once, to its own folder's choice, which goes
    // into its parent's when the folder is left.
    struct Level {
        FileChoice pictures{FileFilter()};
        std::vector<size_t> scripts;
    };
    std::vector<Level> levels;
};

// Walks the pak folder once, on `figures`, for `searches`; the walk's stop
// goes to `scripts` when given (one of the searches).
void searchPak(const std::vector<FolderSearch*>& searches, ScriptSearch* scripts = nullptr,
               const FolderFigures& figures = FolderFigures());

#endif
