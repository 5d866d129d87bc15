/*
 * Checks file lookup, whole-file reading, atomic writing and PNG size probing against real files
 * in a temporary folder that SetUp makes for each test. Tests lay files out with put(), point a
 * Files object at the folder, then compare what it finds with paths built by hand. Several cases
 * use FIFOs and a socket, where a careless open would block or a careless write would replace
 * them. Order matters there: the special file must exist before the lookup or write that has to
 * pass it over.
 */
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/services/files.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using engine::Files;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testfolder::make("mp_files"); }
    // Creates missing parent folders, so rel may be nested, and replaces an earlier file of the
    // same name. The stream is a temporary that closes at the end of its statement, so the bytes
    // can be read back as soon as put() returns.
    void put(const std::string& rel, const std::string& bytes) {
        fs::path p = fs::path(dir_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string dir_;
};

// Returns a complete PNG with w by h RGBA pixels of 8 bits per channel, so the image needs w * h *
// 4 bytes: 37 by 5 gives 740.
std::string encodePng(uint32_t w, uint32_t h) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr = {};
    ihdr.width = w;
    ihdr.height = h;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    std::string pixels(size_t(w) * h * 4, '\x7f');
    spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t size = 0;
    int error = 0;
    // The buffer now belongs to the caller, so it is copied into a string and then released with
    // free(), apart from the context.
    void* buffer = spng_get_png_buffer(ctx, &size, &error);
    std::string out(static_cast<char*>(buffer), size);
    free(buffer);
    spng_ctx_free(ctx);
    return out;
}

TEST_F(FilesTest, LookupTriesTheRootThenEachFolderInOrder) {
    put("home.png", "root");
    put("Armatures/home.png", "armatures");
    put("Armatures/girl.csb", "armatures");
    put("misc/girl.csb", "misc");
    put("misc/only.txt", "misc");
    put("sounds/bg.mp3", "sounds");
    put("scenes/sounds/bg.mp3", "nested");
    Files files;
    // The root has a trailing slash here and none in the next test; lookup has to cope with both.
    files.setResourceRoot(dir_ + "/");
    for (const char* folder : {"Armatures", "misc", "scenes", "sounds"})
        files.addSearchFolder(folder);

    const struct {
        const char* name;
        const char* found;  // relative to the root, "" for none
    } cases[] = {
        {"home.png", "home.png"},            // the root wins
        {"girl.csb", "Armatures/girl.csb"},  // first folder in order
        {"only.txt", "misc/only.txt"},
        {"sounds/bg.mp3", "sounds/bg.mp3"},  // a path below the root first
        {"bg.mp3", "sounds/bg.mp3"},
        {"absent.png", ""},
        {"misc", ""},  // folders are not files
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty found means no match, so the expected path must be empty too, not the folder
        // with a slash.
        std::string expected = *c.found ? dir_ + "/" + c.found : "";
        EXPECT_EQ(files.fullPath(c.name), expected);
        EXPECT_EQ(files.exists(c.name), *c.found != 0);
        // Looking up and opening in one pass finds the same file.
        engine::FoundFile opened = files.open(c.name);
        EXPECT_EQ(opened.path(), expected);
        EXPECT_EQ(bool(opened), *c.found != 0);
        if (opened) {
            EXPECT_EQ(opened.read(), engine::readFile(expected));
        }
    }
    // A path that is already absolute comes back unchanged, with no search folder put before it.
    EXPECT_EQ(files.fullPath(dir_ + "/misc/only.txt"), dir_ + "/misc/only.txt");
    EXPECT_EQ(files.readText("only.txt").value_or(""), "misc");
    EXPECT_FALSE(files.readText("absent.png"));
}

TEST_F(FilesTest, OpeningSkipsWhatIsNoFileWithoutWaitingOnIt) {
    // A FIFO in the root is passed over (opening it to read would block), as
    // fullPath passes over everything that is not a regular file.
    put("Armatures/pipe.csb", "armatures");
    ASSERT_EQ(mkfifo((dir_ + "/pipe.csb").c_str(), 0644), 0);
    put("big.csb", std::string(100, 'x'));
    Files files;
    files.setResourceRoot(dir_);
    files.addSearchFolder("Armatures");
    engine::FoundFile pipe = files.open("pipe.csb");
    // Both lookups have to skip the FIFO in the root and settle on the copy in Armatures.
    EXPECT_EQ(pipe.path(), files.fullPath("pipe.csb"));
    EXPECT_EQ(pipe.read().value_or(""), "armatures");
    // An absolute path has no search folder to fall back on, so the FIFO leaves nothing to open.
    EXPECT_FALSE(files.open(dir_ + "/pipe.csb"));

    engine::FoundFile big = files.open("big.csb");
    // Cleared first, so that EFBIG can only come from this read: the file holds 100 bytes and the
    // limit is 99.
    errno = 0;
    EXPECT_FALSE(big.read(99));
    EXPECT_EQ(errno, EFBIG);
    // Whole files of any size, through either way of reading.
    for (size_t size : {size_t(0), size_t(1), size_t(16384), size_t(40001)}) {
        std::string bytes(size, 'y');
        put("sized.bin", bytes);
        // The "-" fallback tells a failed read from an empty file, which matters for size 0.
        EXPECT_EQ(files.open("sized.bin").read().value_or("-"), bytes) << size;
        EXPECT_EQ(engine::readFile(dir_ + "/sized.bin").value_or("-"), bytes) << size;
    }
    // A moved-from file is empty and closes nothing twice.
    engine::FoundFile moved = files.open("big.csb");
    engine::FoundFile taken = std::move(moved);
    EXPECT_FALSE(moved);
    EXPECT_EQ(taken.read().value_or("").size(), 100u);
}

TEST_F(FilesTest, WritableFolderIsCreatedAndEndsWithSlash) {
    Files files;
    files.setWritableFolder(dir_ + "/a/b/c");
    EXPECT_EQ(files.writableFolder(), dir_ + "/a/b/c/");
    EXPECT_TRUE(fs::is_directory(dir_ + "/a/b/c"));
    // Creating folders under /proc fails even for root, so this does not depend on who runs the
    // test.
    EXPECT_FALSE(engine::makeDirectories("/proc/no/such/dir"));
}

TEST_F(FilesTest, AtomicWriteReplacesAndReadHonoursTheLimit) {
    std::string path = dir_ + "/f.txt";
    EXPECT_TRUE(engine::writeFileAtomic(path, "old"));
    // The explicit length keeps the NUL inside the text: 3 + 1 + 4 = 8 bytes.
    EXPECT_TRUE(engine::writeFileAtomic(path, std::string("new\0data", 8)));
    EXPECT_EQ(engine::readFile(path).value_or(""), std::string("new\0data", 8));
    // A file over the limit gives no value at all, not its first 4 bytes.
    EXPECT_FALSE(engine::readFile(path, 4));
    EXPECT_FALSE(engine::readFile(dir_));  // a folder
    EXPECT_FALSE(engine::writeFileAtomic(dir_ + "/missing/f.txt", "x"));
    // One entry means that f.txt stands alone: no temporary file stayed behind and the failed
    // write did not create its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, SpecialFilesAreNeitherWaitedOnNorWrittenOver) {
    // A FIFO and a socket where the game reads or writes whole files (the
    // store, the photo): refused at once, and left where they are.
    const std::string pipe = dir_ + "/pipe", socketPath = dir_ + "/socket";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because the terminating NUL copied below needs a byte as well.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path : {pipe, socketPath}) {
        EXPECT_TRUE(engine::isSpecialFile(path)) << path;
        errno = 0;
        EXPECT_FALSE(engine::readFile(path)) << path;
        // The two kinds fail differently: EINVAL is expected for the FIFO, and ENXIO, which Linux
        // gives when a socket is opened as a file, for the socket.
        EXPECT_EQ(errno, path == pipe ? EINVAL : ENXIO) << path;
        EXPECT_FALSE(engine::writeFileAtomic(path, "photo")) << path;
        EXPECT_EQ(fs::symlink_status(path).type(),
                  path == pipe ? fs::file_type::fifo : fs::file_type::socket);
    }
    ::close(sock);
    put("plain.txt", "x");
    fs::create_symlink(dir_ + "/plain.txt", dir_ + "/link");
    // The empty name stands for the folder itself, and the link is judged by the plain file it
    // points to.
    for (const char* name : {"plain.txt", "link", "", "absent"})
        EXPECT_FALSE(engine::isSpecialFile(dir_ + "/" + name)) << name;
}

TEST_F(FilesTest, PngSizeReadsTheHeaderOnly) {
    std::string png = encodePng(37, 5);
    put("ok.png", png);
    // Twenty bytes hold the signature (8), the chunk length and type (4 + 4) and the width (4), so
    // the cut falls just before the height.
    put("truncated.png", png.substr(0, 20));
    put("text.png", "not a picture at all, but long enough to hold a header");
    auto size = engine::pngSize(dir_ + "/ok.png");
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, std::make_pair(37, 5));
    EXPECT_FALSE(engine::pngSize(dir_ + "/truncated.png"));
    EXPECT_FALSE(engine::pngSize(dir_ + "/text.png"));
    EXPECT_FALSE(engine::pngSize(dir_ + "/absent.png"));
}

}  // namespace
