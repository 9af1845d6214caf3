/*
 * Decodes the mesh, static mesh and moveable sections of a level from the loader's file into
 * objects added to the World. For meshes, the whole mesh data block is read into memory first.
 * Each mesh pointer is then checked and decoded through a MemoryRecord bounded by that block:
 * vertices are read, normals are skipped, four face lists are read, and faces naming missing
 * vertices are dropped. Every pointer adds one Mesh, empty when it fails, so mesh indices keep
 * their places. Static meshes and moveables are dropped when they name a mesh index the World does
 * not have, so loadMeshes must run before them. Memory use is booked through claim() and spend(),
 * and repeated problems go through DropLog objects that are closed after each section.
 */
#include "loader/LoaderTR2.h"

#include <algorithm>
#include <memory>

#include "Log.h"
#include "Mesh.h"
#include "RoomData.h"
#include "SkeletalModel.h"
#include "StaticMesh.h"
#include "World.h"
#include "loader/LevelFaces.h"
#include "loader/LevelMemory.h"

namespace {

// A memory reader that knows its size, for the mesh records.
class MemoryRecord {
public:
    // Thrown by need() when the record would run past its data.
    struct Ended {};

    // size counts the bytes from data to the end of the block, and need() compares it against the
    // reader's position.
    MemoryRecord(const char* data, long long size) : reader(data, size), size(size) {}

    // Throws when fewer than bytes remain after the current position, and every read here is
    // checked this way before it happens; e.g. with size 10 and tell() at 8, need(4) throws
    // because 4 > 2.
    void need(int64_t bytes) {
        if (bytes > size - reader.tell())
            throw Ended();
    }

    BinaryMemory reader;

private:
    long long size;
};

// The geometry of one mesh record as it is decoded.
struct MeshParts {
    std::vector<glm::vec3> vertices;
    std::vector<IndexedRectangle> texturedRectangles, texturedTriangles;
    std::vector<IndexedColoredRectangle> coloredRectangles, coloredTriangles;

    // What the faces take once they are a mesh (the vertices are not kept):
    // each part with faces fills a GL buffer, and both share one of indices.
    uint64_t heldBytes() const {
        // Counts the textured group and the coloured group that have any faces (0 to 2); the
        // shared index buffer is added only when at least one has faces, so only textured
        // triangles gives 1 + 1 = 2 driver buffers.
        uint64_t parts = (texturedRectangles.empty() && texturedTriangles.empty() ? 0 : 1) +
                         (coloredRectangles.empty() && coloredTriangles.empty() ? 0 : 1);
        return (texturedRectangles.size() + coloredRectangles.size()) * recordMemory::quad +
               (texturedTriangles.size() + coloredTriangles.size()) * recordMemory::triangle +
               (parts + ((parts > 0) ? 1 : 0)) * recordMemory::driverBuffer;
    }

    void clear() {
        vertices.clear();
        texturedRectangles.clear();
        texturedTriangles.clear();
        coloredRectangles.clear();
        coloredTriangles.clear();
    }
};

// The record's centre and radius (not used), then its vertices.
void readMeshVertices(MemoryRecord& m, MeshParts& mesh) {
    BinaryMemory& mem = m.reader;
    // The 12 bytes are three 16-bit centre words, a 32-bit radius and the 16-bit vertex count, all
    // checked together so the count itself cannot be read past the data.
    m.need(3 * 2 + 4 + 2);
    mem.read16();
    mem.read16();
    mem.read16();
    mem.read32();

    uint16_t numVertices = mem.readU16();
    // The count is widened before multiplying, and all vertex bytes are checked before reserve(),
    // so a count larger than the data reserves nothing.
    m.need(int64_t(numVertices) * LevelRecords::meshVertex);
    mesh.vertices.reserve(numVertices);
    for (unsigned int v = 0; v < numVertices; v++) {
        // Coordinates are signed 16-bit words turned into floats.
        float x = mem.read16();
        float y = mem.read16();
        float z = mem.read16();
        mesh.vertices.emplace_back(x, y, z);
    }
}

// Normals (a positive count, three words each) or vertex lights (a negative
// count, one word each): neither is used.
void skipMeshNormals(MemoryRecord& m) {
    m.need(2);
    int16_t numNormals = m.reader.read16();
    // Five normals make 15 words and a count of -5 makes 5 words; negating in 64 bits keeps -32768
    // from overflowing.
    int64_t normalWords = (numNormals > 0) ? numNormals * 3 : -int64_t(numNormals);
    m.need(normalWords * 2);
    for (int64_t k = 0; k < normalWords; k++)
        m.reader.read16();
}

// A signed face count (none when not positive), then the faces.
template <typename Face, typename Word>
void readMeshFaces(MemoryRecord& m, std::vector<Face>& list, unsigned int corners, Word word) {
    m.need(2);
    int16_t n = m.reader.read16();
    if (n <= 0)
        return;
    // Each face is checked as corners + 1 words, so 10 rectangles need 10 * 5 * 2 = 100 bytes.
    m.need(int64_t(n) * (corners + 1) * 2);
    readFaces(m.reader, uint32_t(n), corners, list, word);
}

// One mesh record: false when it runs past the data. Faces naming a vertex
// the mesh does not have are counted in droppedFaces and left out.
template <typename Colour>
bool decodeMesh(MemoryRecord& m, MeshParts& mesh, Colour colour, size_t& droppedFaces) {
    // Texture words pass through unchanged, while coloured faces map their word through colour.
    auto texture = [](uint16_t t) { return t; };
    try {
        // The reads follow the record's layout; an Ended thrown at any step abandons the rest, and
        // the caller clears the partly filled parts.
        readMeshVertices(m, mesh);
        skipMeshNormals(m);
        readMeshFaces(m, mesh.texturedRectangles, 4, texture);
        readMeshFaces(m, mesh.texturedTriangles, 3, texture);
        readMeshFaces(m, mesh.coloredRectangles, 4, colour);
        readMeshFaces(m, mesh.coloredTriangles, 3, colour);
    } catch (MemoryRecord::Ended&) {
        return false;
    }
    // Faces are checked against the vertex count only once the whole record has been read, and the
    // four dropped counts are summed.
    size_t n = mesh.vertices.size();
    droppedFaces =
        dropFacesPast(mesh.texturedRectangles, n) + dropFacesPast(mesh.texturedTriangles, n) +
        dropFacesPast(mesh.coloredRectangles, n) + dropFacesPast(mesh.coloredTriangles, n);
    return true;
}

// Models and static meshes name meshes by pointer index, so a bad pointer
// still takes its place, as an empty mesh: false for one.
bool meshPointerValid(uint32_t meshPointer, uint32_t numMeshData, DropLog& badPointers) {
    // The pointer is a byte offset into the mesh data. It must be even, and its word index must be
    // below numMeshData: with 100 words, 201 is odd, 200 gives word 100 and is rejected, and 198
    // is accepted.
    uint32_t word = meshPointer / 2;
    if ((meshPointer & 1) != 0)
        badPointers.drop() << "LoaderTR2: Invalid Mesh: odd offset " << meshPointer << "\n";
    else if (word > numMeshData)
        badPointers.drop() << "LoaderTR2: Invalid Mesh: " << word << " > " << numMeshData << "\n";
    else if (word == numMeshData)
        badPointers.drop() << "LoaderTR2: Invalid Mesh: " << word << " >= " << numMeshData << "\n";
    else
        return true;
    return false;
}

Animation_t readAnimation(BinaryReader& f) {
    uint32_t frameOffset = f.readU32();
    uint8_t frameRate = f.readU8();
    uint8_t frameSize = f.readU8();
    uint16_t stateID = f.readU16();
    // Skips 8 bytes between the state ID and the eight words that follow.
    f.seek(f.tell() + 8);
    uint16_t v[8];
    for (auto& w : v)
        w = f.readU16();
    return Animation_t(frameOffset, frameRate, frameSize, stateID, v[0], v[1], v[2], v[3], v[4],
                       v[5], v[6], v[7]);
}

StateChange_t readStateChange(BinaryReader& f) {
    uint16_t s = f.readU16();
    uint16_t c = f.readU16();
    uint16_t d = f.readU16();
    return StateChange_t(s, c, d);
}

AnimDispatch_t readDispatch(BinaryReader& f) {
    int16_t low = f.read16();
    int16_t high = f.read16();
    int16_t next = f.read16();
    int16_t frame = f.read16();
    return AnimDispatch_t(low, high, next, frame);
}

int16_t readCommand(BinaryReader& f) {
    return f.read16();
}

int readMeshTree(BinaryReader& f) {
    return f.read32();
}

} // namespace

void LoaderTR2::readBlock(std::vector<char>& block, uint64_t bytes) {
    require(bytes);
    claim(bytes);
    block.resize(bytes);
    // In pieces an int can count, though require() has bounded it by the file.
    for (size_t done = 0; done < block.size();) {
        // Each piece is at most 2^30 bytes, so a 3 GiB block is read as three pieces.
        size_t piece = std::min<size_t>(block.size() - done, size_t(1) << 30);
        file.read(block.data() + done, static_cast<int>(piece));
        done += piece;
    }
}

// ---------------------------------------------------------------------------
// Meshes and static meshes

int LoaderTR2::getPaletteIndex(unsigned short index) {
    // The high byte of the colour word is the palette index, so 0x1234 gives 0x12 and the low byte
    // is discarded.
    return (index >> 8) & 0xFF;
}

// The mesh data, the parts of the mesh being decoded (reused by every
// pointer) and what the meshes drop, named a few times each.
struct LoaderTR2::MeshSection {
    std::vector<char> data;
    MeshParts mesh;
    DropLog badPointers{"LoaderTR2: ", " more invalid Mesh pointers, left empty!\n"};
    DropLog pastData{"LoaderTR2: ", " more Meshes run past the mesh data, left empty!\n"};
    DropLog badFaces{"LoaderTR2: ", " more Meshes dropped faces naming missing vertices!\n"};
    void close() {
        badPointers.close();
        pastData.close();
        badFaces.close();
    }
};

void LoaderTR2::loadMeshes() {
    MeshSection s;
    // The block's count is in words, so its byte size is that count times LevelRecords::word. It
    // must be read before the pointers, which index into it.
    readBlock(s.data, uint64_t(readCount<uint32_t>(LevelRecords::word, recordMemory::none)) *
                          LevelRecords::word);
    // Each pointer record calls addMesh() in order, so pointer i always becomes mesh i in the
    // World.
    uint32_t n = readRecords<uint32_t>(LevelRecords::meshPointer, recordMemory::mesh,
                                       {inputLimits::levelMeshes, "meshes"},
                                       [&](uint32_t i) { addMesh(i, file.readU32(), s); });
    s.close();
    logFound(n, "Meshes");
}

void LoaderTR2::addMesh(uint32_t index, uint32_t meshPointer, MeshSection& s) {
    MeshParts& mesh = s.mesh;
    // The parts are shared across pointers, so they are cleared before each decode and cleared
    // again on failure, turning a partly read record into an empty mesh.
    mesh.clear();
    if (!decodeMeshAt(index, meshPointer, s))
        mesh.clear();
    // The mesh itself costs memory, also when a bad pointer leaves it empty.
    spend(sizeof(Mesh));
    // Claimed after decoding, once the face counts are known.
    claim(mesh.heldBytes());
    getWorld().addMesh(new Mesh(mesh.vertices, mesh.texturedRectangles, mesh.texturedTriangles,
                                mesh.coloredRectangles, mesh.coloredTriangles));
}

bool LoaderTR2::decodeMeshAt(uint32_t index, uint32_t meshPointer, MeshSection& s) {
    // The count is in whole words, so a trailing odd byte is never reachable.
    uint32_t numMeshData = static_cast<uint32_t>(s.data.size() / 2);
    if (!meshPointerValid(meshPointer, numMeshData, s.badPointers))
        return false;
    size_t droppedFaces = 0;
    // The record runs from the pointer to the end of the whole block, so a mesh cannot read past
    // the block. It can still read into the data that follows it. The pointer check guarantees
    // that the pointer lies inside the block.
    MemoryRecord m(s.data.data() + meshPointer,
                   static_cast<long long>(s.data.size()) - meshPointer);
    auto colour = [this](uint16_t c) { return getPaletteIndex(c); };
    bool valid = decodeMesh(m, s.mesh, colour, droppedFaces);
    if (!valid)
        s.pastData.drop() << "LoaderTR2: Mesh " << index << " at " << meshPointer
                          << " runs past the mesh data, left empty!\n";
    // The bytes actually read are spent even for a record that failed part way.
    spend(uint64_t(m.reader.tell()));
    // Dropped faces are reported only for records that decoded completely.
    if (valid && (droppedFaces > 0))
        s.badFaces.drop() << "LoaderTR2: Mesh " << index << ": dropped " << droppedFaces
                          << " faces naming vertices past its " << s.mesh.vertices.size() << "!\n";
    return valid;
}

void LoaderTR2::loadStaticMeshes() {
    DropLog drops("LoaderTR2: ", " more StaticMeshes naming missing meshes dropped!\n");
    uint32_t n = readRecords<uint32_t>(
        LevelRecords::staticMesh, recordMemory::staticMesh,
        {inputLimits::levelStaticMeshes, "static meshes"}, [&](uint32_t) {
            // The record holds an object ID, a mesh index, twelve signed words and a trailing word
            // that is not used.
            uint32_t objectID = file.readU32();
            uint16_t mesh = file.readU16();
            int16_t v[12];
            for (auto& value : v)
                value = file.read16();
            file.readU16();

            // The index is checked against the meshes already in the World, which is why
            // loadMeshes must come first.
            if (mesh >= getWorld().sizeMesh()) {
                drops.drop() << "LoaderTR2: StaticMesh " << objectID << " names mesh " << mesh
                             << " of " << getWorld().sizeMesh() << ", dropped!\n";
                return;
            }
            // Words 0 to 5 make the first box and words 6 to 11 the second; within each, even
            // positions form one corner and odd positions the other.
            std::unique_ptr<BoundingBox> first(
                new BoundingBox(glm::vec3(v[0], v[2], v[4]), glm::vec3(v[1], v[3], v[5])));
            std::unique_ptr<BoundingBox> second(
                new BoundingBox(glm::vec3(v[6], v[8], v[10]), glm::vec3(v[7], v[9], v[11])));
            // The boxes leave their unique_ptrs only after the StaticMesh has been built, and the
            // StaticMesh only when handed to the World, so a throw before then frees them.
            std::unique_ptr<StaticMesh> owned(
                new StaticMesh(int(objectID), mesh, first.get(), second.get()));
            first.release();
            second.release();
            getWorld().addStaticMesh(owned.release());
        });
    drops.close();

    logFound(n, "StaticMeshes");
}

// ---------------------------------------------------------------------------
// Moveables

uint16_t LoaderTR2::recordWord(BinaryReader& r) {
    // A short read leaves the position at the end of the data: the advance tells.
    long long before = r.tell();
    // RecordEnded thrown here ends the whole frame and is caught in decodeFirstFrame().
    uint16_t v = r.readU16();
    if (r.tell() - before != 2)
        throw RecordEnded();
    return v;
}

LoaderTR2::BonePlace LoaderTR2::bonePlace(unsigned int i, unsigned short startingMesh,
                                          unsigned int meshTree, unsigned int numMeshTrees,
                                          const std::vector<int>& meshTrees) {
    // Bone i uses mesh startingMesh + i; bone 0 is the root, with no tree node, a zero offset and
    // flag 2.
    BonePlace place{int(startingMesh) + int(i), glm::vec3(0.0f), 2};
    if (i == 0)
        return place;
    // A node is four ints, a flag and an x, y, z offset, and bone i uses node i - 1. With meshTree
    // 8 and i 3, node 16 reads ints 16 to 19 and needs 20 within both numMeshTrees and the vector.
    // The 64-bit sums cannot overflow.
    uint64_t node = uint64_t(meshTree) + 4 * uint64_t(i - 1);
    if ((node + 4 > numMeshTrees) || (node + 4 > meshTrees.size()))
        throw RecordEnded();
    // Only the low byte of the flag int is kept.
    place.flag = char(meshTrees[node] & 0xFF);
    place.offset = glm::vec3(meshTrees[node + 1], meshTrees[node + 2], meshTrees[node + 3]);
    return place;
}

void LoaderTR2::addBone(BoneFrame* bf, const BonePlace& place, unsigned int x, unsigned int y,
                        unsigned int z) {
    claim(recordMemory::bone);
    glm::vec3 angles(angleUnits(x), angleUnits(y), angleUnits(z));
    bf->add(new BoneTag(place.mesh, place.offset, angles, place.flag));
}

void LoaderTR2::loadAngleSet(BoneFrame* bf, BinaryReader& frame, unsigned short numMeshes,
                             unsigned short startingMesh, unsigned int meshTree,
                             unsigned int numMeshTrees, std::vector<int> meshTrees) {
    // The bone's place is found before its words are read, so a mesh tree past its data throws
    // before any angle is consumed.
    for (unsigned int i = 0; i < numMeshes; i++) {
        BonePlace place = bonePlace(i, startingMesh, meshTree, numMeshTrees, meshTrees);
        uint16_t a = recordWord(frame);
        unsigned int x = 0, y = 0, z = 0;
        // The top two bits choose the encoding: 00 packs three 10-bit angles into two words, and
        // otherwise one axis takes the low 10 bits and the other two stay 0.
        switch (a & 0xC000) {
        case 0x0000: {
            uint16_t b = recordWord(frame);
            // x takes bits 4 to 13 of a, y takes a's low 4 bits above b's top 6, and z takes b's
            // low 10 bits. With a 0x1234 and b 0x5678 this gives x 0x123, y 0x100 | 0x15 = 0x115
            // and z 0x278.
            x = (a >> 4) & 0x3FF;
            y = ((a << 6) & 0x3FF) | (b >> 10);
            z = b & 0x3FF;
            break;
        }
        case 0x4000:
            x = a & 0x03FF;
            break;
        case 0x8000:
            y = a & 0x03FF;
            break;
        default:
            z = a & 0x03FF;
            break;
        }
        addBone(bf, place, x, y, z);
    }
}

BoneFrame* LoaderTR2::loadFrame(BinaryReader& frame, unsigned short numMeshes,
                                unsigned short startingMesh, unsigned int meshTree,
                                unsigned int numMeshTrees, std::vector<int> meshTrees) {
    // A frame starts with nine signed words: six are skipped and the last three are the position
    // given to the BoneFrame.
    auto word = [&frame]() { return static_cast<int16_t>(recordWord(frame)); };
    for (int i = 0; i < 6; i++)
        word();
    float x = word();
    float y = word();
    float z = word();
    std::unique_ptr<BoneFrame> bf(new BoneFrame(glm::vec3(x, y, z)));
    // The copy of the mesh trees is moved on rather than copied again.
    loadAngleSet(bf.get(), frame, numMeshes, startingMesh, meshTree, numMeshTrees,
                 std::move(meshTrees));
    // Released only once every bone has been read; a RecordEnded deletes the partial frame through
    // the unique_ptr.
    return bf.release();
}

// The lists of the section, dropped with it: only the mesh trees and the
// frame words go into the models.
struct LoaderTR2::MoveableTables {
    std::vector<Animation_t> animations;
    std::vector<StateChange_t> stateChanges;
    std::vector<AnimDispatch_t> dispatches;
    std::vector<int16_t> commands;
    std::vector<int> meshTrees;
    std::vector<char> frames;
};

struct LoaderTR2::MoveableRecord {
    uint32_t objectID;
    uint16_t numMeshes;
    uint16_t startingMesh;
    uint32_t meshTree;
    uint32_t frameOffset;
};

// What the moveables drop, named a few times each.
struct LoaderTR2::MoveableDrops {
    DropLog pastData{"LoaderTR2: ",
                     " more Moveables with key frames or mesh trees past their data skipped!\n"};
    DropLog missingMeshes{"LoaderTR2: ", " more Moveables naming missing meshes skipped!\n"};
    void close() {
        pastData.close();
        missingMeshes.close();
    }
};

void LoaderTR2::loadMoveables() {
    MoveableTables t;
    // The tables are read in file order; of them, only the mesh trees and frame words are used by
    // the moveable records that come last.
    logFound(readVector<uint32_t>(t.animations, LevelRecords::animation, &readAnimation),
             "Animations");
    logFound(readVector<uint32_t>(t.stateChanges, LevelRecords::stateChange, &readStateChange),
             "StateChanges");
    logFound(readVector<uint32_t>(t.dispatches, LevelRecords::animDispatch, &readDispatch),
             "AnimationDispatches");
    logFound(readVector<uint32_t>(t.commands, LevelRecords::animCommand, &readCommand),
             "AnimationCommands");
    logFound(readVector<uint32_t>(t.meshTrees, LevelRecords::meshTree, &readMeshTree,
                                  recordMemory::meshTree),
             "MeshTrees");
    logFound(readFrameWords(t.frames), "Frames");
    logFound(readMoveableRecords(t), "Moveables");
}

uint64_t LoaderTR2::readFrameWords(std::vector<char>& frames) {
    readBlock(frames, uint64_t(readCount<uint32_t>(LevelRecords::word, recordMemory::none)) *
                          LevelRecords::word);
    // Returns the number of 16-bit frame words, not bytes.
    return frames.size() / 2;
}

uint32_t LoaderTR2::readMoveableRecords(const MoveableTables& tables) {
    MoveableDrops drops;
    uint32_t n = readRecords<uint32_t>(LevelRecords::moveable, recordMemory::moveable,
                                       {inputLimits::levelMoveables, "moveables"}, [&](uint32_t) {
                                           // The record holds an object ID, a mesh count, a
                                           // starting mesh, a mesh tree index and a frame byte
                                           // offset, then one unused word.
                                           MoveableRecord m;
                                           m.objectID = file.readU32();
                                           m.numMeshes = file.readU16();
                                           m.startingMesh = file.readU16();
                                           m.meshTree = file.readU32();
                                           m.frameOffset = file.readU32();
                                           file.readU16(); // the first animation: not used
                                           addMoveable(m, tables, drops);
                                       });
    drops.close();
    return n;
}

void LoaderTR2::addMoveable(const MoveableRecord& m, const MoveableTables& tables,
                            MoveableDrops& drops) {
    // A frame offset at or past the frame data makes no model, silently.
    if (uint64_t(m.frameOffset) >= tables.frames.size())
        return;
    // A null frame means the key frame or its mesh tree ran past the data.
    std::unique_ptr<BoneFrame> bf = decodeFirstFrame(m, tables);
    if (!bf) {
        drops.pastData.drop() << "LoaderTR2: Moveable " << m.objectID
                              << ": key frame or mesh tree past its data, skipped!\n";
        return;
    }

    // One bone naming a missing mesh skips the whole model.
    for (unsigned long b = 0; b < bf->size(); b++) {
        if (uint64_t(bf->get(b).getMeshIndex()) >= getWorld().sizeMesh()) {
            drops.missingMeshes.drop()
                << "LoaderTR2: Moveable " << m.objectID << ": meshes " << m.startingMesh << "+"
                << bf->size() << " past the " << getWorld().sizeMesh() << " meshes, skipped!\n";
            return;
        }
    }

    // Each model gets one AnimationFrame holding only the first key frame; each unique_ptr is
    // released just as its object is handed to the next owner.
    std::unique_ptr<AnimationFrame> af(new AnimationFrame());
    af->add(bf.release());
    std::unique_ptr<SkeletalModel> model(new SkeletalModel(int(m.objectID)));
    model->add(af.release());
    getWorld().addSkeletalModel(model.release());
}

std::unique_ptr<BoneFrame> LoaderTR2::decodeFirstFrame(const MoveableRecord& m,
                                                       const MoveableTables& tables) {
    // Each key frame gets its own copy of the mesh trees.
    unsigned int numMeshTrees = static_cast<unsigned int>(tables.meshTrees.size());
    // The copy of the mesh trees costs 4 bytes per int for every moveable.
    spend(uint64_t(numMeshTrees) * 4);
    // frameOffset is a byte offset already known to lie inside the frame data, and the reader runs
    // from it to the end of that data.
    BinaryMemory mem(tables.frames.data() + m.frameOffset,
                     static_cast<long long>(tables.frames.size() - m.frameOffset));
    std::unique_ptr<BoneFrame> bf;
    try {
        bf.reset(loadFrame(mem, m.numMeshes, m.startingMesh, m.meshTree, numMeshTrees,
                           tables.meshTrees));
    } catch (RecordEnded&) {
        bf.reset();
    }
    // The bytes read are spent even when decoding stopped part way.
    spend(uint64_t(mem.tell()));
    return bf;
}
