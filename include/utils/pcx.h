#ifndef QUILLMOOR_UTILS_PCX_H
#define QUILLMOOR_UTILS_PCX_H

#include "utils/pixel.h"

// 0 when the 128-byte header is acceptable, else the code of the failed check
// (-1 to -6).
int pcxCheck(const char* filename);

// The image size a PCX file describes, from its header alone, after the same
// checks pcxLoad makes before decoding; 0 or pcxLoad's code, logged. With
// `dataBytes`, also the bytes of data its decoding reads (every plane line).
int pcxSize(const char* filename, unsigned int* width, unsigned int* height,
            unsigned long long* dataBytes = nullptr);

// Decodes an 8 bit per plane PCX file into a new RGBA buffer (32 bpp), owned by
// the caller (delete[]). 0 on success, a negative code per failure point, each
// logged at LOG_ERROR.
int pcxLoad(const char* filename, unsigned char** image, unsigned int* width, unsigned int* height,
            ColorMode* mode, unsigned int* bpp);

#endif
