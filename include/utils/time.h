#ifndef QUILLMOOR_UTILS_TIME_H
#define QUILLMOOR_UTILS_TIME_H

// Whole milliseconds of a steady clock since the last systemTimerReset(), or
// since program start before the first reset.
unsigned long systemTimerGet();

// Makes the current instant the timer's zero.
void systemTimerReset();

#endif
