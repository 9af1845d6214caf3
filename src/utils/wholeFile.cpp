#include "utils/wholeFile.h"

#include "Log.h"
#include "utils/ReadableFile.h"

int readWholeFile(const std::string& path, unsigned long maxBytes, std::string& bytes) {
    bytes.clear();
    ReadableFile file;
    int error = file.open(path);
    if (error != 0)
        return error;
    std::istream& in = file.stream();
    char chunk[4096];
    while (in.read(chunk, sizeof(chunk)) || (in.gcount() > 0)) {
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
        if (bytes.size() > maxBytes) {
            Log::get(LOG_ERROR) << "File \"" << path << "\" is larger than " << maxBytes
                                << " bytes!" << '\n';
            bytes.clear();
            return -5;
        }
    }
    if (!in.eof()) {
        Log::get(LOG_ERROR) << "Could not read \"" << path << "\"!" << '\n';
        bytes.clear();
        return -6;
    }
    return 0;
}
