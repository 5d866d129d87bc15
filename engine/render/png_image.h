// PNG reading and writing (libspng) for textures, captures and screenshots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct PngHeader {
    int width = 0, height = 0;
};

// Checks the signature, the header and the chunk structure (every chunk
// complete, IEND present) without decoding the pixels. `why` gets the reason on failure.
std::optional<PngHeader> inspectPng(const std::string& bytes, std::string* why = nullptr);

// Decodes to RGBA8, rows top to bottom, colours premultiplied by alpha.
bool decodePngPremultiplied(const std::string& bytes, std::vector<uint8_t>& rgba, int& width,
                            int& height);

// Encodes RGBA8 pixels (rows top to bottom).
bool encodePng(const uint8_t* rgba, int width, int height, std::string& out);

// Reads the bound frame buffer's (0, 0, w, h) and writes it as an opaque PNG
// through a temporary file and a rename, so a failed write leaves no partial file.
bool writeFramebufferPng(const std::string& path, int width, int height);

}  // namespace engine
