#include "desktop/wav_file.h"

#include <algorithm>
#include <cstring>

#include "engine/services/files.h"

namespace {

constexpr size_t kHeaderBytes = 44;
// The data chunk's size field is 32 bits: past this the file stops growing.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void put16(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}
uint32_t get16(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t get32(const unsigned char* p) {
    return get16(p) | get16(p + 2) << 16;
}

void header(unsigned char* h, int rate, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 1);  // mono
    put32(h + 24, uint32_t(rate));
    put32(h + 28, uint32_t(rate) * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

}  // namespace

bool WavWriter::open(const std::string& path, int rate) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    frames_ = 0;
    failed_ = false;
    unsigned char h[kHeaderBytes];
    header(h, rate, 0);
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
    rate_ = rate;
    return true;
}

void WavWriter::append(const int16_t* samples, size_t count) {
    if (!file_ || failed_) return;
    if ((frames_ + count) * 2 > kMaxDataBytes) count = size_t(kMaxDataBytes / 2 - frames_);
    unsigned char bytes[2 * 1024];
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(count - done, sizeof bytes / 2);
        for (size_t i = 0; i < n; ++i) put16(bytes + 2 * i, uint16_t(samples[done + i]));
        if (std::fwrite(bytes, 2, n, file_) != n) {
            failed_ = true;
            return;
        }
        done += n;
    }
    frames_ += count;
}

bool WavWriter::close() {
    if (!file_) return !failed_;
    unsigned char h[kHeaderBytes];
    header(h, rate_, uint32_t(frames_ * 2));
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h)
        failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

std::optional<WavSound> readWav(const std::string& path) {
    std::optional<std::string> file = engine::readFile(path);
    if (!file || file->size() < 12) return std::nullopt;
    const auto* d = reinterpret_cast<const unsigned char*>(file->data());
    if (std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return std::nullopt;
    WavSound out;
    bool format = false;
    for (size_t at = 12; at + 8 <= file->size();) {
        const uint32_t size = get32(d + at + 4);
        const size_t body = at + 8;
        if (size > file->size() - body) return std::nullopt;
        if (std::memcmp(d + at, "fmt ", 4) == 0 && size >= 16) {
            if (get16(d + body) != 1 || get16(d + body + 2) != 1 || get16(d + body + 14) != 16)
                return std::nullopt;
            out.rate = int(get32(d + body + 4));
            format = true;
        } else if (std::memcmp(d + at, "data", 4) == 0 && format) {
            out.samples.resize(size / 2);
            for (size_t i = 0; i < out.samples.size(); ++i)
                out.samples[i] = int16_t(get16(d + body + 2 * i));
            return out;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}
