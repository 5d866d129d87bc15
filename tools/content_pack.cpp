// mp_contentpack CONTENT OUT.zip: the content tree packed as an app package
// holds it, every file under "assets/". Pictures and sounds that are already
// compressed (PNG, MP3) are stored, everything else is deflated. The same tree
// always gives the same bytes: entries sorted by name, one fixed time stamp,
// fixed attributes, and no hidden files (the generator's stamp).
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 1980-01-01 00:00, the earliest time a zip entry can hold.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (1 << 5) | 1;
constexpr zip_uint32_t kFileMode = 0100644;

bool storedAsIs(const std::string& name) {
    auto endsWith = [&](const char* suffix) {
        const std::string s = suffix;
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    return endsWith(".png") || endsWith(".mp3");
}

bool hidden(const fs::path& relative) {
    for (const fs::path& part : relative)
        if (!part.empty() && part.native().front() == '.') return true;
    return false;
}

bool readWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

int fail(const std::string& what) {
    std::fprintf(stderr, "mp_contentpack: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mp_contentpack CONTENT OUT.zip\n");
        return 2;
    }
    const fs::path content = argv[1];
    const std::string out = argv[2];

    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(content, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(content);
        if (it->is_regular_file() && !hidden(relative)) names.push_back(relative.generic_string());
    }
    if (ec) return fail("cannot list " + content.string() + ": " + ec.message());
    std::sort(names.begin(), names.end());

    // Every file is held until the zip is written at zip_close.
    std::vector<std::string> data(names.size());
    size_t bytes = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!readWhole(content / names[i], data[i])) return fail("cannot read " + names[i]);
        bytes += data[i].size();
    }

    int code = 0;
    zip_t* zip = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) return fail("cannot write " + out);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string entry = "assets/" + names[i];
        zip_source_t* source = zip_source_buffer(zip, data[i].data(), data[i].size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, entry.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            const std::string why = zip_strerror(zip);
            zip_discard(zip);
            return fail("cannot add " + entry + ": " + why);
        }
        const auto at = zip_uint64_t(index);
        const bool stored = storedAsIs(names[i]);
        if (zip_set_file_compression(zip, at, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     stored ? 0 : 9) != 0 ||
            zip_file_set_dostime(zip, at, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, kFileMode << 16) != 0) {
            const std::string why = zip_strerror(zip);
            zip_discard(zip);
            return fail("cannot set up " + entry + ": " + why);
        }
    }
    if (zip_close(zip) != 0) {
        const std::string why = zip_strerror(zip);
        zip_discard(zip);
        return fail("cannot write " + out + ": " + why);
    }
    std::error_code sizeError;
    const auto packed = fs::file_size(out, sizeError);
    std::printf("%zu files, %zu bytes, packed into %ju bytes\n", names.size(), bytes,
                uintmax_t(sizeError ? 0 : packed));
    return 0;
}
