#ifndef QUILLMOOR_CONFIG_H
#define QUILLMOOR_CONFIG_H

// Texts fixed when the program is built (see src/config.cpp.in).
extern const char* VERSION;
extern const char* VERSION_SHORT;
extern const char* BUILD_HOST;
extern const char* DEFAULT_CONFIG_PATH;
extern const char* DEFAULT_CONFIG_FILE;
extern const char* INSTALL_PREFIX;
// The data folder of the source tree the program was built from.
extern const char* SOURCE_DATA_DIR;

constexpr int DEFAULT_WIDTH = 1280;
constexpr int DEFAULT_HEIGHT = 720;

#endif
