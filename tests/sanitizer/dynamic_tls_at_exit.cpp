// GCC 12's leak checker guesses the bounds of a dynamically allocated block of
// thread-local storage: a block that starts 16 bytes into a page is taken for
// one with a size header in front (the C library's layout of 2014), so the
// 16 bytes before it (our allocator's chunk header) are read as a start and a
// size. The range that makes was scanned at exit, and the checker's own thread
// crashed ("Tracer caught signal 11") after every test had passed. Mesa's
// driver, loaded with dlopen, has such small blocks, so where they landed
// decided whether a sanitizer test passed.
//
// This program puts a dlopen'ed library's block at exactly that place, keeps
// the thread alive through the leak check, and exits 0. It fails (the checker
// crashes) unless the sanitizer runs with intercept_tls_get_addr=0.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using ValuesFn = long* (*)();
ValuesFn values = nullptr;

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t placed = PTHREAD_COND_INITIALIZER;
bool found = false;

constexpr uintptr_t kPage = 4096;
constexpr size_t kBlock = 4 * sizeof(long);  // the module's block

bool atSuspectPlace(const void* p) { return reinterpret_cast<uintptr_t>(p) % kPage == 16; }

// Takes blocks of the module's size until the allocator's next one looks due
// at 16 bytes into a page, then touches the module's storage for the first
// time in this thread. Returns whether the block landed there; a thread whose
// block did stays alive, holding its block, to the end of the process.
void* attempt(void*) {
    std::vector<void*> taken;
    uintptr_t last = 0;
    for (int i = 0; i < 20000; ++i) {
        void* p = std::malloc(kBlock);
        taken.push_back(p);
        const auto here = reinterpret_cast<uintptr_t>(p);
        if (last != 0 && atSuspectPlace(reinterpret_cast<void*>(2 * here - last))) break;
        last = here;
    }
    long* block = values();
    block[0] = 1;
    for (void* p : taken) std::free(p);
    if (!atSuspectPlace(block)) return nullptr;
    pthread_mutex_lock(&lock);
    found = true;
    pthread_cond_signal(&placed);
    pthread_mutex_unlock(&lock);
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE.so\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    values = reinterpret_cast<ValuesFn>(dlsym(module, "small_tls_values"));
    if (values == nullptr) return 2;
    for (int tries = 0; tries < 200; ++tries) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, attempt, nullptr) != 0) return 2;
        void* result = nullptr;
        // A thread that placed its block never returns: wait for its signal.
        pthread_mutex_lock(&lock);
        while (!found) {
            timespec until{};
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_nsec += 20 * 1000 * 1000;
            if (until.tv_nsec >= 1000000000) {
                until.tv_sec += 1;
                until.tv_nsec -= 1000000000;
            }
            if (pthread_cond_timedwait(&placed, &lock, &until) != 0 &&
                pthread_tryjoin_np(thread, &result) == 0)
                break;
        }
        const bool done = found;
        pthread_mutex_unlock(&lock);
        if (done) {
            std::printf("a thread-local block sits 16 bytes into a page (try %d)\n", tries + 1);
            std::fflush(stdout);
            return 0;  // the leak check runs now, with that thread stopped
        }
    }
    std::fprintf(stderr, "no block landed 16 bytes into a page in 200 threads\n");
    return 3;
}
