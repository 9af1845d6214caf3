#ifndef QUILLMOOR_LOADER_LARASKIN_H
#define QUILLMOOR_LOADER_LARASKIN_H

// Object id of the moveable that holds Lara's body meshes in TR3 levels.
constexpr int laraSkinObject = 315;

// TR3 levels give Lara's own moveable (object 0) stand-in meshes and keep her
// body in the skin moveable, bone for bone. Points every bone of the world's
// object 0 at the skin's mesh of the same bone. Levels without a skin, or
// with one of fewer bones than her skeleton, are left as they are. Returns
// whether Lara changed.
bool dressLaraInSkin();

#endif
