// A small program with the program's allocation entry points linked in,
// built by check_allocators.cmake under a sanitizer or plain. "overrun"
// writes one byte past a block and frees it; "leak" loses a block; "work"
// allocates, resizes and frees on several threads at once.

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// The pointer as the compiler cannot know it, so no allocation is removed.
template <typename T> T* seen(T* pointer) {
    asm volatile("" : "+r"(pointer) : : "memory");
    return pointer;
}

void work() {
    for (int i = 0; i < 2000; i++) {
        char* block = seen(static_cast<char*>(std::malloc(24 + i)));
        block = seen(static_cast<char*>(std::realloc(block, 4096 + i)));
        block[0] = char(malloc_usable_size(block) > 0);
        std::free(block);
        void* aligned = nullptr;
        if (posix_memalign(&aligned, 64, 100) == 0)
            std::free(seen(aligned));
        std::free(seen(std::calloc(10, 10)));
        std::vector<std::string> strings(10, std::string(100, 'x'));
        std::unique_ptr<int[]> ints(new (std::nothrow) int[100]);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = (argc > 1) ? argv[1] : "";
    if (mode == "overrun") {
        char* block = seen(static_cast<char*>(std::malloc(24)));
        std::memset(block, 1, 24);
        block[24] = 1;
        // Seen again: stores just before a free are otherwise left out.
        std::free(seen(block));
        return 0;
    }
    if (mode == "leak") {
        void* lost = seen(std::malloc(100));
        std::memset(lost, 1, 100);
        lost = nullptr;
        return 0;
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    return 0;
}
