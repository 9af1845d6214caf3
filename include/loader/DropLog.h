#ifndef QUILLMOOR_LOADER_DROPLOG_H
#define QUILLMOOR_LOADER_DROPLOG_H

#include <string>
#include <utility>

#include "Log.h"

// The records of one kind that a level reader drops (or leaves empty) for bad
// data. The first few are named in the debug log, the rest only counted in
// one closing line: a damaged file must not add one log entry per record.
class DropLog : public CappedLog {
public:
    static constexpr unsigned long named = 3;

    DropLog() : CappedLog(LOG_DEBUG, named) {}
    // With its closing line, as for CappedLog.
    DropLog(std::string prefix, std::string rest)
        : CappedLog(LOG_DEBUG, std::move(prefix), std::move(rest), named) {}

    // Counts one dropped record and gives the line that names it.
    CappedLine drop() { return line(); }
};

#endif
