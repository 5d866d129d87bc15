// Zips for tests, written with libzip: each entry stored or deflated as asked.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

namespace testzip {

struct Entry {
    std::string name;
    std::string bytes;
    bool stored = true;
};

// Writes `entries` in this order to `path`; false (and a test failure) when it cannot.
inline bool write(const std::string& path, const std::vector<Entry>& entries) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        ADD_FAILURE() << "cannot write " << path;
        return false;
    }
    for (const Entry& e : entries) {
        // The bytes are read at zip_close, while `entries` still holds them.
        zip_source_t* source = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t at = source ? zip_file_add(z, e.name.c_str(), source, 0) : -1;
        if (at < 0) {
            if (source) zip_source_free(source);
            zip_discard(z);
            ADD_FAILURE() << "cannot add " << e.name;
            return false;
        }
        zip_set_file_compression(z, zip_uint64_t(at), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    const bool ok = zip_close(z) == 0;
    if (!ok) {
        zip_discard(z);
        ADD_FAILURE() << "cannot write " << path;
    }
    return ok;
}

}  // namespace testzip
