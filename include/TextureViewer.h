#ifndef QUILLMOOR_TEXTUREVIEWER_H
#define QUILLMOOR_TEXTUREVIEWER_H

// The debug window's views of the texture manager: one picture of either
// storage, a tile, a tile animation and a sprite sequence of the level.
class TextureViewer {
public:
    static void display();

private:
    static void displayTextures();
    static void displayTiles();
    static void displayAnimatedTiles();
    static void displaySpriteSequences();
};

#endif
