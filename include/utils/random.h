#ifndef QUILLMOOR_UTILS_RANDOM_H
#define QUILLMOOR_UTILS_RANDOM_H

// A uniformly distributed integer in [min, max]; max must not be below min.
int randomInteger(int max, int min = 0);

#endif
