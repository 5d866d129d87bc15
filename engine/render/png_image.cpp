/*
 * Checks, decodes and encodes PNG data in memory through libspng, and saves the bound frame buffer
 * as a file. A check walks the chunk list by hand and then has the decoder judge the header.
 * Saving reads the pixels, turns them upright, encodes them and passes the bytes to an atomic file
 * write. No state is kept between calls.
 */
#include "engine/render/png_image.h"

#include <GLES2/gl2.h>
#include <spng.h>

#include <cstdlib>
#include <cstring>

#include "engine/services/files.h"

namespace engine {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t readBe32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// Steps from chunk to chunk: a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12
// bytes besides the data. Checksums aren't compared here, and bytes after IEND are ignored.
bool walkChunks(const std::string& bytes, PngHeader& header, std::string* why) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size();
    if (size == 0) return fail(why, "empty file");
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return fail(why, "not a PNG");
    size_t pos = 8;
    bool first = true;
    while (pos + 12 <= size) {
        uint32_t length = readBe32(data + pos);
        const unsigned char* type = data + pos + 4;
        // The loop condition keeps `size - pos - 12` from wrapping below zero, and comparing by
        // subtraction avoids a sum that could overflow.
        if (length > 0x7fffffffu || size - pos - 12 < length) return fail(why, "truncated");
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return fail(why, "no header");
            // Masked to 31 bits so the int can't turn negative.
            header.width = int(readBe32(data + pos + 8) & 0x7fffffffu);
            header.height = int(readBe32(data + pos + 12) & 0x7fffffffu);
            if (header.width == 0 || header.height == 0) return fail(why, "zero-sized");
            first = false;
        }
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        // The 13-byte header chunk moves `pos` from 8 to 33.
        pos += 12 + size_t(length);
    }
    // `first` is still set when fewer than 12 bytes follow the signature.
    return fail(why, first ? "no header" : "truncated");
}

}  // namespace

std::optional<PngHeader> inspectPng(const std::string& bytes, std::string* why) {
    PngHeader header;
    if (!walkChunks(bytes, header, why)) return std::nullopt;
    // Let the decoder validate the header fields (bit depth, colour type ...).
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx) return std::nullopt;
    spng_ihdr ihdr;
    bool ok =
        spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0;
    spng_ctx_free(ctx);
    if (!ok) {
        fail(why, "bad header");
        return std::nullopt;
    }
    return header;
}

bool decodePngPremultiplied(const std::string& bytes, std::vector<uint8_t>& rgba, int& width,
                            int& height) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx) return false;
    // Data with a wrong checksum is used anyway, in critical and ancillary chunks alike.
    spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
    spng_ihdr ihdr;
    size_t outSize = 0;
    bool ok = spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 &&
              spng_get_ihdr(ctx, &ihdr) == 0 &&
              spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &outSize) == 0;
    if (ok) {
        rgba.resize(outSize);
        // The TRNS flag turns palette or colour-key transparency into alpha, which the loop below
        // relies on.
        ok = spng_decode_image(ctx, rgba.data(), outSize, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
    }
    spng_ctx_free(ctx);
    if (!ok) return false;
    width = int(ihdr.width);
    height = int(ihdr.height);
    // Adding 127 rounds to nearest: 101 at alpha 128 gives (12928 + 127) / 255 = 51, where plain
    // division gives 50. Pixels with alpha 255 would come out unchanged, so they are skipped.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255) continue;
        rgba[i] = uint8_t((rgba[i] * a + 127) / 255);
        rgba[i + 1] = uint8_t((rgba[i + 1] * a + 127) / 255);
        rgba[i + 2] = uint8_t((rgba[i + 2] * a + 127) / 255);
    }
    return true;
}

bool encodePng(const uint8_t* rgba, int width, int height, std::string& out) {
    if (width <= 0 || height <= 0) return false;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) return false;
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 3);
    // One row filter for every row: a screen capture comes out within a few
    // tenths of a percent of the size that trying all five per row gives, in a
    // third of the time.
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(width);
    ihdr.height = uint32_t(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    size_t len = size_t(width) * size_t(height) * 4;
    bool ok = spng_set_ihdr(ctx, &ihdr) == 0 &&
              spng_encode_image(ctx, rgba, len, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0;
    if (ok) {
        size_t pngSize = 0;
        int error = 0;
        // Ownership of the buffer passes to this function, so it is copied into `out` and then
        // freed separately from the context.
        void* png = spng_get_png_buffer(ctx, &pngSize, &error);
        ok = png && error == 0;
        if (ok) out.assign(static_cast<const char*>(png), pngSize);
        std::free(png);
    }
    spng_ctx_free(ctx);
    return ok;
}

bool writeFramebufferPng(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0 || path.empty()) return false;
    size_t row = size_t(width) * 4;
    std::vector<uint8_t> pixels(row * size_t(height));
    // Rows are packed without padding, matching the `row` stride used below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL rows run bottom to top; PNG rows top to bottom. Photos are opaque.
    std::vector<uint8_t> flipped(pixels.size());
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = flipped.data() + size_t(y) * row;
        std::memcpy(dst, pixels.data() + size_t(height - 1 - y) * row, row);
        // Alpha is every fourth byte from 3. Alpha left by blending would otherwise make parts of
        // the picture see-through.
        for (size_t x = 3; x < row; x += 4) dst[x] = 255;
    }
    std::string png;
    if (!encodePng(flipped.data(), width, height, png)) return false;
    return writeFileAtomic(path, png);
}

}  // namespace engine
