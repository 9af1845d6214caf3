#include "utils/MemoryBudget.h"

#include "Log.h"

void MemoryBudget::explainRefusal(LogLevel& line, uint64_t bytes, const char* holder) const {
    line << bytes << " bytes, past the ";
    // Within the limit, but what was claimed before has taken the rest.
    if (bytes <= total)
        line << left << " bytes left of the ";
    line << total << " bytes " << holder << " may hold!\n";
}
