#ifndef QUILLMOOR_RENDERFRAME_H
#define QUILLMOOR_RENDERFRAME_H

// One frame of the main loop: the 3D view, the GUI over it, the swap and the
// frame count. A frame that finds no memory is dropped with one line, and the
// next one draws.
void renderFrame();

#endif
