#ifndef QUILLMOOR_UTILS_STANDARDSTREAMS_H
#define QUILLMOOR_UTILS_STANDARDSTREAMS_H

// Opens each of descriptors 0 to 2 that is closed on /dev/null. Called first
// thing, before any library opens a file: a program started with a closed
// standard output would otherwise get descriptor 1 for the next file it opens
// (the X connection, say) and write its log text into that.
void openMissingStandardStreams();

// A reader that goes away (`| head -1`) must cost only the echo of later lines,
// not the program: writes to a closed pipe then fail instead of raising
// SIGPIPE.
void ignoreBrokenPipes();

// A file-size limit (`ulimit -f`) reached must be a failed write like a full
// disk, reported by the writer, not the end of the program with a truncated
// file: such writes then fail with EFBIG instead of raising SIGXFSZ.
void ignoreFileSizeLimit();

#endif
