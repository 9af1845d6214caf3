#include "utils/WriteQueue.h"

#include <new>
#include <system_error>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "utils/safeWrite.h"
#include "utils/memoryReserve.h"

namespace {

// Signals sent to the process reach the main thread, as before there was a
// writer; one a write raises (SIGXFSZ) still makes it fail with EFBIG.
void leaveSignalsToTheMainThread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

} // namespace

WriteQueue::WriteQueue(size_t maxPendingBytes) : maxPending(maxPendingBytes), owner(getpid()) {}

WriteQueue::~WriteQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (writer.joinable())
        writer.join();
}

int WriteQueue::add(WriteRequest request, std::string& reason) {
    std::unique_lock<std::mutex> lock(mutex);
    forgetParentsWrites();
    if (Job* older = coalescing(request)) {
        pending = pending - older->counted + request.bytes.size();
        older->counted = request.bytes.size();
        older->request = std::move(request);
        return 0;
    }
    const size_t size = request.bytes.size();
    if (!request.coalesce && (pending > 0) && (pending + size > maxPending)) {
        reason = std::to_string(pending) + " bytes wait to be written already";
        return writeQueueFull;
    }
    Job job;
    job.result.name = request.name;
    job.counted = size;
    job.request = std::move(request);
    waiting.push_back(std::move(job));
    pending += size;
    if (startWriter()) {
        lock.unlock();
        wake.notify_one();
        return 0;
    }
    while (!waiting.empty())
        writeNext(lock);
    return 0;
}

void WriteQueue::deliver() {
    std::list<Job> ready;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ready.splice(ready.end(), finished);
    }
    handOut(ready);
}

int WriteQueue::finish(std::chrono::milliseconds patience) {
    std::list<Job> ready;
    int unfinished = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        forgetParentsWrites();
        bool allEnded = ended.wait_for(lock, patience, [this] {
            return waiting.empty() && (writing.empty() || writing.front().abandoned);
        });
        ready.splice(ready.end(), finished);
        if (!allEnded)
            unfinished = abandonUnfinished(ready);
    }
    handOut(ready);
    return unfinished;
}

size_t WriteQueue::pendingBytes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return pending;
}

void WriteQueue::run() {
    leaveSignalsToTheMainThread();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty())
            return;
        writeNext(lock);
    }
}

// Called with the lock held; lets go of it while the write runs.
void WriteQueue::writeNext(std::unique_lock<std::mutex>& lock) {
    writing.splice(writing.end(), waiting, waiting.begin());
    Job& job = writing.front();
    lock.unlock();
    perform(job);
    lock.lock();
    pending -= job.counted;
    if (job.abandoned)
        writing.pop_front();
    else
        finished.splice(finished.end(), writing, writing.begin());
    ended.notify_all();
}

// The bytes go as soon as they are written, so that what waits is all that
// is held.
void WriteQueue::perform(Job& job) {
    OwnCatchScope ownCatch;
    try {
        job.result.error = job.request.write(job.request.bytes, job.result);
    } catch (std::bad_alloc&) {
        job.result.error = writeOutOfMemory;
        job.result.reason = "out of memory";
    }
    std::string().swap(job.request.bytes);
}

bool WriteQueue::startWriter() {
    if (inheritedWriter)
        return false;
    if (writer.joinable())
        return true;
    OwnCatchScope ownCatch;
    try {
        writer = std::thread(&WriteQueue::run, this);
        return true;
    } catch (std::system_error&) {
        return false;
    } catch (std::bad_alloc&) {
        return false;
    }
}

// A process forked from one with writes (a test's child) has no writer
// thread, only the parent's record of it: the parent's writes are its own,
// and the child writes at once.
void WriteQueue::forgetParentsWrites() {
    if (owner == getpid())
        return;
    owner = getpid();
    inheritedWriter = writer.joinable();
    waiting.clear();
    writing.clear();
    pending = 0;
}

WriteQueue::Job* WriteQueue::coalescing(const WriteRequest& request) {
    if (!request.coalesce)
        return nullptr;
    for (Job& job : waiting)
        if (job.request.coalesce && (job.request.name == request.name))
            return &job;
    return nullptr;
}

// Called with the lock held: the writes not begun are dropped, the one being
// written is reported now and forgotten when it ends. Each is added to
// `ready` in the order queued; returns how many.
int WriteQueue::abandonUnfinished(std::list<Job>& ready) {
    int count = 0;
    for (Job& job : writing) {
        if (job.abandoned)
            continue;
        job.abandoned = true;
        Job report;
        report.request.done = job.request.done; // the writer never touches it
        report.result.error = writeAbandoned;
        report.result.name = job.request.name;
        report.result.reason = "the program ended while it was being written";
        ready.push_back(std::move(report));
        count++;
    }
    for (Job& job : waiting) {
        pending -= job.counted;
        std::string().swap(job.request.bytes);
        job.result.error = writeAbandoned;
        job.result.reason = "the program ended before it was written";
        count++;
    }
    ready.splice(ready.end(), waiting);
    return count;
}

void WriteQueue::handOut(std::list<Job>& ready) {
    for (Job& job : ready)
        if (job.request.done)
            job.request.done(job.result);
}

WriteQueue& fileWrites() {
    // Never destroyed: a write still running as the program ends uses it.
    static WriteQueue* queue = new WriteQueue(pendingWriteBytes);
    return *queue;
}

namespace {

using SafeWrite = int (*)(const std::string& path, const std::string& bytes, std::string& reason);

int queueSafeWrite(SafeWrite write, bool coalesce, const std::string& path, std::string bytes,
                   WriteRequest::Done done, std::string& reason) {
    WriteRequest request;
    request.name = path;
    request.coalesce = coalesce;
    request.bytes = std::move(bytes);
    request.write = [write](const std::string& data, WriteResult& result) {
        return write(result.name, data, result.reason);
    };
    request.done = std::move(done);
    return fileWrites().add(std::move(request), reason);
}

} // namespace

void queueReplaceFile(const std::string& path, std::string bytes, WriteRequest::Done done) {
    std::string reason;
    queueSafeWrite(replaceFile, true, path, std::move(bytes), std::move(done), reason);
}

int queueAppendToFile(const std::string& path, std::string bytes, WriteRequest::Done done,
                      std::string& reason) {
    return queueSafeWrite(appendToFile, false, path, std::move(bytes), std::move(done), reason);
}
