#include "SkeletalModel.h"

#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "Log.h"
#include "Mesh.h"
#include "World.h"
#include "global/global.h"

void BoneTag::display(glm::mat4 MVP, ShaderTexture* shaderTexture) {
    World& world = getWorld();
    if ((meshIndex < 0) || (static_cast<unsigned long>(meshIndex) >= world.sizeMesh())) {
        if (!reported) {
            Log::get(LOG_DEBUG) << "BoneTag: mesh " << meshIndex << " does not exist, not drawn\n";
            reported = true;
        }
        return;
    }
    world.getMesh(static_cast<unsigned long>(meshIndex))->display(MVP, shaderTexture);
}

BoneFrame::~BoneFrame() {
    for (BoneTag* t : tag)
        delete t;
}

// The lists own raw pointers: each add takes its item first, so a list that
// cannot grow does not lose it.
namespace {

template <typename T> void addOwned(std::vector<T*>& list, T* item) {
    std::unique_ptr<T> owned(item);
    list.push_back(item);
    owned.release();
}

} // namespace

void BoneFrame::add(BoneTag* t) {
    addOwned(tag, t);
    poseValid = false;
}

BoneTag& BoneFrame::get(unsigned long i) {
    assertLessThan(i, tag.size());
    return *tag.at(i);
}

AnimationFrame::~AnimationFrame() {
    for (BoneFrame* f : frame)
        delete f;
}

void AnimationFrame::add(BoneFrame* f) {
    addOwned(frame, f);
}

// Push and pop do nothing on an empty stack.
void MatrixStack::push() {
    if (!stack.empty())
        stack.push_back(stack.back());
}

BoneFrame& AnimationFrame::get(unsigned long i) {
    assertLessThan(i, frame.size());
    return *frame.at(i);
}

const std::vector<glm::mat4>& BoneFrame::getPose() {
    if (poseValid)
        return pose;

    // Every bone hangs from the one placed before it, unless the flags pop back
    // to a matrix an earlier bone pushed. The first bone's flag and offset are
    // not read.
    const glm::mat4 identity(1.0f);
    MatrixStack stack(glm::translate(identity, glm::vec3(position.x, -position.y, position.z)));
    pose.clear();
    pose.reserve(tag.size());
    for (unsigned long i = 0; i < tag.size(); i++) {
        const BoneTag& bone = *tag[i];
        glm::mat4 local(1.0f);
        if (i > 0) {
            if (bone.getFlag() & 0x01)
                stack.pop();
            if (bone.getFlag() & 0x02)
                stack.push();
            const glm::vec3 o = bone.getOffset();
            local = glm::translate(identity, glm::vec3(o.x, -o.y, o.z));
        }

        const glm::vec3 r = bone.getRotation();
        const glm::mat4 ry = glm::rotate(identity, r.y, glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::mat4 rx = glm::rotate(identity, r.x, glm::vec3(1.0f, 0.0f, 0.0f));
        const glm::mat4 rz = glm::rotate(identity, r.z, glm::vec3(0.0f, 0.0f, 1.0f));
        local = local * (rz * rx * ry);

        const glm::mat4 m = stack.get() * local;
        stack.replaceTop(m);
        pose.push_back(m);
    }
    poseValid = true;
    return pose;
}

void MatrixStack::pop() {
    if (!stack.empty())
        stack.pop_back();
}

// Draws one key frame.
// Callers with indices from level data test size() and get(aframe).size()
// first; the assertions guard the program's own calls.
// The pose is model space and kept from the first call, so a frame costs one
// matrix product per bone.
void SkeletalModel::display(glm::mat4 MVP, int aframe, int bframe, ShaderTexture* shaderTexture) {
    assertLessThan(aframe, size());
    assertLessThan(bframe, get(aframe).size());

    BoneFrame& keyFrame = get(aframe).get(bframe);
    const std::vector<glm::mat4>& pose = keyFrame.getPose();
    for (unsigned long i = 0; i < keyFrame.size(); i++)
        keyFrame.get(i).display(MVP * pose[i], shaderTexture);
}

glm::mat4 MatrixStack::get() const {
    return stack.empty() ? start : stack.back();
}

void MatrixStack::replaceTop(glm::mat4 m) {
    if (stack.empty())
        stack.push_back(m);
    else
        stack.back() = m;
}

SkeletalModel::~SkeletalModel() {
    for (AnimationFrame* a : animation)
        delete a;
}

void SkeletalModel::add(AnimationFrame* a) {
    addOwned(animation, a);
}

AnimationFrame& SkeletalModel::get(unsigned long i) {
    assertLessThan(i, animation.size());
    return *animation.at(i);
}
