#ifndef QUILLMOOR_SKELETALMODEL_H
#define QUILLMOOR_SKELETALMODEL_H

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class ShaderTexture;

// One bone of a key frame: the world mesh it draws, its offset from the bone it
// hangs from (level units, y down), rotation angles about x, y and z in
// radians, and flags: bit 0 pops, bit 1 pushes the matrix stack first.
class BoneTag {
public:
    BoneTag(int meshIndex, glm::vec3 offset, glm::vec3 rotation, char flag)
        : meshIndex(meshIndex), offset(offset), rotation(rotation), flag(flag), reported(false) {}

    // A mesh index past the world's meshes draws nothing (logged once).
    void display(glm::mat4 MVP, ShaderTexture* shaderTexture);

    int getMeshIndex() const { return meshIndex; }
    // Lets a level put other meshes on the same skeleton after reading it.
    void setMeshIndex(int index) {
        meshIndex = index;
        reported = false;
    }
    glm::vec3 getOffset() const { return offset; }
    glm::vec3 getRotation() const { return rotation; }
    char getFlag() const { return flag; }

private:
    int meshIndex;
    glm::vec3 offset;
    glm::vec3 rotation;
    char flag;
    bool reported;
};

// One key frame: where it puts the first bone, and its bones in drawing order.
class BoneFrame {
public:
    explicit BoneFrame(glm::vec3 position) : position(position), poseValid(false) {}
    ~BoneFrame();

    BoneFrame(const BoneFrame&) = delete;
    BoneFrame& operator=(const BoneFrame&) = delete;

    glm::vec3 getPosition() const { return position; }

    unsigned long size() const { return tag.size(); }
    BoneTag& get(unsigned long i);
    void add(BoneTag* t);

    // Model-space matrix of every bone (the key frame's translation included),
    // computed on first use and kept: the pose never changes after loading.
    const std::vector<glm::mat4>& getPose();

private:
    glm::vec3 position;
    std::vector<BoneTag*> tag;
    std::vector<glm::mat4> pose;
    bool poseValid;
};

// One animation: its key frames.
class AnimationFrame {
public:
    AnimationFrame() = default;
    ~AnimationFrame();

    AnimationFrame(const AnimationFrame&) = delete;
    AnimationFrame& operator=(const AnimationFrame&) = delete;

    unsigned long size() const { return frame.size(); }
    BoneFrame& get(unsigned long i);
    void add(BoneFrame* f);

private:
    std::vector<BoneFrame*> frame;
};

// An animated object type of the level.
class SkeletalModel {
public:
    explicit SkeletalModel(int id) : id(id) {}
    ~SkeletalModel();

    SkeletalModel(const SkeletalModel&) = delete;
    SkeletalModel& operator=(const SkeletalModel&) = delete;

    int getID() const { return id; }

    unsigned long size() const { return animation.size(); }
    AnimationFrame& get(unsigned long i);
    void add(AnimationFrame* a);

    // Draws key frame bframe of animation aframe; both must exist (callers with
    // level data check size() first).
    void display(glm::mat4 MVP, int aframe, int bframe, ShaderTexture* shaderTexture);

private:
    int id;
    std::vector<AnimationFrame*> animation;
};

// The matrix stack bones are placed with.
class MatrixStack {
public:
    explicit MatrixStack(glm::mat4 start) : stack{start}, start(start) {}

    // Both do nothing on an empty stack.
    void push();
    void pop();

    // The top, or the start matrix when the stack is empty.
    glm::mat4 get() const;

    // The top becomes m; on an empty stack m becomes the only entry.
    void replaceTop(glm::mat4 m);

    unsigned long size() const { return stack.size(); }

private:
    std::vector<glm::mat4> stack;
    glm::mat4 start;
};

#endif
