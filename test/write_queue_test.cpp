// The writer thread's queue: the order of writes, saves of one file coalesced,
// the bound on the bytes that wait, results handed back on the main thread,
// and what a quit does with writes still waiting. The writes here record what
// they were given; a gate holds the writer up as a slow disk would.

#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/Writes.h"
#include "utils/WriteQueue.h"
#include "utils/safeWrite.h"

namespace {

const std::chrono::minutes generous(2);

// What the writes were given, and what came back to the main thread.
struct Record {
    std::mutex mutex;
    std::vector<std::string> written;   // name + ":" + bytes, in the order written
    std::vector<std::string> delivered; // name + ":" + error, in the order handed back
    bool writtenOnMainThread = false, deliveredElsewhere = false;
};

const std::thread::id mainThread = std::this_thread::get_id();

WriteRequest recorded(Record& r, const std::string& name, const std::string& bytes,
                      bool coalesce = false) {
    WriteRequest request;
    request.name = name;
    request.coalesce = coalesce;
    request.bytes = bytes;
    request.write = [&r](const std::string& data, WriteResult& result) {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.written.push_back(result.name + ":" + data);
        r.writtenOnMainThread = r.writtenOnMainThread || (std::this_thread::get_id() == mainThread);
        return 0;
    };
    request.done = [&r](const WriteResult& result) {
        r.delivered.push_back(result.name + ":" + std::to_string(result.error));
        r.deliveredElsewhere = r.deliveredElsewhere || (std::this_thread::get_id() != mainThread);
    };
    return request;
}

void add(WriteQueue& queue, WriteRequest request) {
    std::string reason;
    ASSERT_EQ(0, queue.add(std::move(request), reason)) << reason;
}

// The request, its write held at the gate first.
WriteRequest held(WriteRequest request, WriteGate& gate) {
    WriteRequest::Write write = std::move(request.write);
    request.write = [write, &gate](std::string& bytes, WriteResult& result) {
        gate.wait();
        return write(bytes, result);
    };
    return request;
}

// Queues the request held at the gate; returns once it is held there.
void addHeld(WriteQueue& queue, WriteRequest request, WriteGate& gate) {
    add(queue, held(std::move(request), gate));
    gate.waitUntilHeld();
}

using Texts = std::vector<std::string>;

} // namespace

// Writes go one after another in the order given. Saves of one file that wait
// coalesce into the newest, and only its result is told; a save already
// begun is not touched, and the newer one is written after it.
TEST(WriteQueue, WritesInOrderAndCoalescesWaitingSavesIntoTheNewest) {
    Record r;
    WriteGate gate;
    {
        WriteQueue queue(1 << 20);
        addHeld(queue, recorded(r, "settings", "begun", true), gate);
        add(queue, recorded(r, "settings", "1", true));
        add(queue, recorded(r, "log", "a"));
        add(queue, recorded(r, "settings", "2", true));
        add(queue, recorded(r, "shot", "png"));
        add(queue, recorded(r, "settings", "3", true));
        queue.deliver();
        EXPECT_TRUE(r.delivered.empty()) << "told before it was written";
        gate.release();
        EXPECT_EQ(0, queue.finish(generous));
        EXPECT_EQ(0u, queue.pendingBytes());
    }
    EXPECT_EQ((Texts{"settings:begun", "settings:3", "log:a", "shot:png"}), r.written);
    EXPECT_EQ((Texts{"settings:0", "settings:0", "log:0", "shot:0"}), r.delivered);
    EXPECT_FALSE(r.writtenOnMainThread);
    EXPECT_FALSE(r.deliveredElsewhere);
}

// The real writers through the queue: of two saves the newer stays on disk,
// and appends keep their order.
TEST(WriteQueue, TheNewerSaveOfAFileWins) {
    char pattern[] = "/tmp/quillmoor-queue-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string dir = pattern;
    std::vector<int> results;
    auto done = [&results](const WriteResult& result) { results.push_back(result.error); };
    std::string reason;
    for (const char* text : {"older", "newer"}) {
        queueReplaceFile(dir + "/imgui.ini", text, done);
        ASSERT_EQ(0, queueAppendToFile(dir + "/log.txt", std::string(text) + "\n", done, reason));
    }
    EXPECT_EQ(0, fileWrites().finish(generous));
    std::string settings, log;
    for (auto file : {std::make_pair("/imgui.ini", &settings), std::make_pair("/log.txt", &log)}) {
        FILE* f = std::fopen((dir + file.first).c_str(), "rb");
        ASSERT_NE(nullptr, f) << file.first;
        char text[64] = {};
        *file.second = std::string(text, std::fread(text, 1, sizeof(text), f));
        std::fclose(f);
        std::remove((dir + file.first).c_str());
    }
    rmdir(dir.c_str());
    EXPECT_EQ("newer", settings);
    EXPECT_EQ("older\nnewer\n", log);
    for (int result : results)
        EXPECT_EQ(0, result);
}

// Past the bound a write that does not coalesce is refused with the reason;
// a save of a file still goes, and so does any write while nothing waits.
TEST(WriteQueue, RefusesWritesPastThePendingBytes) {
    Record r;
    WriteGate gate;
    WriteQueue queue(10);
    addHeld(queue, recorded(r, "alone", std::string(100, 'x')), gate);
    EXPECT_EQ(100u, queue.pendingBytes());
    std::string reason;
    EXPECT_EQ(writeQueueFull, queue.add(recorded(r, "shot", "png"), reason));
    EXPECT_EQ("100 bytes wait to be written already", reason);
    add(queue, recorded(r, "settings", std::string(20, 's'), true));
    gate.release();
    EXPECT_EQ(0, queue.finish(generous));
    EXPECT_EQ(0u, queue.pendingBytes());

    WriteGate second;
    addHeld(queue, recorded(r, "first", "123456"), second);
    add(queue, recorded(r, "fits", "1234"));
    EXPECT_EQ(writeQueueFull, queue.add(recorded(r, "past", "1"), reason));
    EXPECT_EQ("10 bytes wait to be written already", reason);
    second.release();
    EXPECT_EQ(0, queue.finish(generous));
    EXPECT_EQ((Texts{"alone:0", "settings:0", "first:0", "fits:0"}), r.delivered);
}

// A quit waits for a write in progress; one the disk never finishes holds it
// up for the patience given at most: the writes not begun are dropped, and
// both are told as abandoned, in the order queued.
TEST(WriteQueue, AQuitWaitsForPendingWritesWithinItsPatience) {
    Record r;
    {
        WriteGate slow;
        WriteQueue queue(1 << 20);
        add(queue, held(recorded(r, "settings", "last", true), slow));
        add(queue, recorded(r, "log", "lines"));
        std::thread disk([&slow] {
            slow.waitUntilHeld();
            slow.release();
        });
        EXPECT_EQ(0, queue.finish(generous));
        disk.join();
    }
    EXPECT_EQ((Texts{"settings:last", "log:lines"}), r.written);
    EXPECT_EQ((Texts{"settings:0", "log:0"}), r.delivered);

    Record stuck;
    WriteGate never;
    std::vector<WriteResult> told;
    {
        WriteQueue queue(1 << 20);
        addHeld(queue, recorded(stuck, "hung", "bytes"), never);
        WriteRequest waiting = recorded(stuck, "waiting", "bytes");
        waiting.done = [&told](const WriteResult& result) { told.push_back(result); };
        add(queue, std::move(waiting));
        EXPECT_EQ(2, queue.finish(std::chrono::milliseconds(1)));
        EXPECT_EQ(5u, queue.pendingBytes()) << "only the write in progress holds its bytes";
        EXPECT_EQ((Texts{"hung:-10"}), stuck.delivered);
        never.release();
        EXPECT_EQ(0, queue.finish(generous));
        queue.deliver();
    }
    EXPECT_EQ((Texts{"hung:-10"}), stuck.delivered) << "told twice";
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(writeAbandoned, told[0].error);
    EXPECT_EQ("the program ended before it was written", told[0].reason);
    EXPECT_EQ((Texts{"hung:bytes"}), stuck.written) << "a dropped write was written";
}

// A write that finds no memory fails alone, with its reason.
TEST(WriteQueue, AWriteOutOfMemoryFailsAlone) {
    std::vector<WriteResult> told;
    WriteQueue queue(1 << 20);
    for (bool fails : {true, false}) {
        WriteRequest request;
        request.name = fails ? "large" : "small";
        request.bytes = "bytes";
        request.write = [fails](const std::string&, WriteResult&) -> int {
            if (fails)
                throw std::bad_alloc();
            return 0;
        };
        request.done = [&told](const WriteResult& result) { told.push_back(result); };
        std::string reason;
        ASSERT_EQ(0, queue.add(std::move(request), reason));
    }
    EXPECT_EQ(0, queue.finish(generous));
    ASSERT_EQ(2u, told.size());
    EXPECT_EQ(writeOutOfMemory, told[0].error);
    EXPECT_EQ("out of memory", told[0].reason);
    EXPECT_EQ(0, told[1].error);
}

// A child forked while the parent's writer runs has no writer: it writes its
// own at once and none of the parent's.
TEST(WriteQueue, AForkedChildWritesItsOwnAtOnce) {
    Record r;
    WriteGate gate;
    WriteQueue queue(1 << 20);
    addHeld(queue, recorded(r, "parent's", "held"), gate);
    add(queue, recorded(r, "parent's waiting", "x"));
    pid_t child = fork();
    if (child == 0) {
        std::string reason;
        bool added = queue.add(recorded(r, "child's", "y"), reason) == 0;
        bool right = added && (r.written == Texts{"child's:y"}) && r.writtenOnMainThread &&
                     (queue.finish(generous) == 0) && (r.delivered == Texts{"child's:0"});
        _exit(right ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0)) << status;
    gate.release();
    EXPECT_EQ(0, queue.finish(generous));
    EXPECT_EQ((Texts{"parent's:held", "parent's waiting:x"}), r.written);
}
