#ifndef QUILLMOOR_RENDERFRAME_H
#define QUILLMOOR_RENDERFRAME_H

// One frame of the main loop: the 3D view, the GUI over it, the swap and the
// frame count, then afterMemoryShortage.
void renderFrame();

// Between frames: where the memory reserve served a refusal since the last
// frame, one line is logged and the level is let go; a reserve not held is
// taken again (tried again after each frame while there is no memory).
void afterMemoryShortage();

#endif
