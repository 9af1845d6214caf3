#ifndef QUILLMOOR_LOADER_DROPLOG_H
#define QUILLMOOR_LOADER_DROPLOG_H

#include "Log.h"

// The records of one kind that a level reader drops (or leaves empty) for bad
// data. The first few are named in the debug log, the rest only counted in
// one closing line: a damaged file must not add one log entry per record.
class DropLog : public CappedLog {
public:
    static constexpr unsigned long named = 3;

    DropLog() : CappedLog(LOG_DEBUG, named) {}

    // Counts one dropped record and gives the line that names it.
    CappedLine drop() { return line(); }
};

#endif
