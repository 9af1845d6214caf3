#ifndef QUILLMOOR_UTILS_WRITEQUEUE_H
#define QUILLMOOR_UTILS_WRITEQUEUE_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>

// Files written on a thread of their own, so that no frame waits on the disk:
// the main thread hands over finished bytes (a screenshot's pixels, which the
// writer encodes), a writer thread writes them one after another in the order
// given (with the writers of utils/safeWrite.h, which sync the data before
// the name and the folder after), and each result comes back to the main
// thread, which hands it on in deliver(): logging and everything else that is
// not the writing stays on the main thread.

// Codes of the queue, beside those of utils/safeWrite.h.
const int writeOutOfMemory = -8; // the write found no memory
const int writeQueueFull = -9;   // refused: too many bytes wait for the disk already
const int writeAbandoned = -10;  // the program ended before the write did

// What a write came to.
struct WriteResult {
    int error = 0;      // 0, or a code of utils/safeWrite.h or of the queue
    std::string name;   // the request's name, unless the write named another
    std::string reason; // the system's words when error != 0
};

struct WriteRequest {
    // Runs on the writer thread: writes bytes (which are its own to change
    // or free meanwhile), may name another file in result (a numbered one)
    // and gives the reason of a failure there. It must touch nothing the main
    // thread uses.
    using Write = std::function<int(std::string& bytes, WriteResult& result)>;
    // Runs on the main thread, in deliver() or finish().
    using Done = std::function<void(const WriteResult& result)>;

    std::string name;      // the file it is for, as far as known now
    bool coalesce = false; // a newer request for the name replaces one not begun
    std::string bytes;
    Write write;
    Done done;
};

class WriteQueue {
public:
    // Unless nothing waits, a write is refused when the bytes waiting or
    // being written would go past maxPendingBytes.
    explicit WriteQueue(size_t maxPendingBytes);
    // Waits for every write queued, then ends the thread.
    ~WriteQueue();
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // Queues the request. One that coalesces takes the place of the
    // request for the same name that has not begun (its bytes and its done
    // go; the newer bytes are written after any write of that name already
    // begun) and is never refused, since at most one copy of it waits.
    // writeQueueFull, with the reason, when refused; its done is not called.
    // Where no thread can be started (or in a process forked from one that
    // has it) the write is done at once, here.
    int add(WriteRequest request, std::string& reason);

    // Main thread: hands the result of every write ended since to its done,
    // in the order the writes were queued.
    void deliver();

    // Main thread: waits until every write queued has ended, at most
    // `patience`, then delivers. Writes not begun by then are dropped, and
    // one still being written is left to end alone: both are delivered as
    // writeAbandoned. The number of writes that had not ended.
    int finish(std::chrono::milliseconds patience);

    // Bytes waiting or being written.
    size_t pendingBytes() const;

private:
    struct Job {
        WriteRequest request;
        WriteResult result;
        size_t counted = 0;     // its share of pending
        bool abandoned = false; // finish() reported it already
    };

    void run();
    void writeNext(std::unique_lock<std::mutex>& lock);
    static void perform(Job& job);
    bool startWriter();
    void forgetParentsWrites();
    Job* coalescing(const WriteRequest& request);
    int abandonUnfinished(std::list<Job>& ready);
    static void handOut(std::list<Job>& ready);

    const size_t maxPending;
    mutable std::mutex mutex;
    std::condition_variable wake;  // a job came, or the end
    std::condition_variable ended; // a job ended
    std::list<Job> waiting, writing, finished;
    size_t pending = 0;
    bool stopping = false;
    std::thread writer;
    pid_t owner;                  // the process whose writes these are
    bool inheritedWriter = false; // writer is the parent's, in a forked child
};

// The program's writes: screenshots, the GUI's settings, the console's log
// copies. At most pendingWriteBytes wait (a write always goes while nothing
// does, so one screenshot of any size is taken).
WriteQueue& fileWrites();
const size_t pendingWriteBytes = size_t(64) << 20;

// How long quitting waits for the program's writes before it gives up.
const std::chrono::seconds quitPatience(30);

// The writers of utils/safeWrite.h through fileWrites(). `done` is told on
// the main thread, in a later frame. A replace coalesces (of several saves
// waiting, the newest is written), so it is never refused; an append's
// refusal is returned at once instead.
void queueReplaceFile(const std::string& path, std::string bytes, WriteRequest::Done done);
int queueAppendToFile(const std::string& path, std::string bytes, WriteRequest::Done done,
                      std::string& reason);

#endif
