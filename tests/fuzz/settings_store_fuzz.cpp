// The settings store's file on arbitrary bytes: whatever is read back, one
// write stores it again and the next open reads the same values.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/log.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"

namespace {

// A folder of its own for the run, removed at exit (kept alive for that).
const std::string& folder() {
    static const std::string* dir = [] {
        std::string pattern =
            std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/mp_fuzz_XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        auto* made = new std::string(pattern);
        std::atexit([] {
            for (const char* name : {"/settings.json", "/settings.json.damaged"})
                unlink((folder() + name).c_str());
            rmdir(folder().c_str());
        });
        return made;
    }();
    return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::setLogEcho(false), true);
    (void)quiet;
    const std::string path = folder() + "/settings.json";
    unlink((path + ".damaged").c_str());
    if (!engine::writeFileAtomic(path, std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();
    engine::Settings first;
    first.open(path);
    first.setInt("fuzzWrite", 1);
    engine::Settings second;
    second.open(path);
    if (second.values() != first.values()) __builtin_trap();
    return 0;
}
