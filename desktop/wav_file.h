// 16-bit mono PCM WAV files: the headless host writes the mix of a run as one
// (--audio-out), and tests read it back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Written as the run goes, so a day's mix never sits in memory; the sizes in
// the header are filled in by close().
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, int rate);
    bool isOpen() const { return file_ != nullptr; }
    void append(const int16_t* samples, size_t count);
    // False when any write failed.
    bool close();
    uint64_t frames() const { return frames_; }

private:
    std::FILE* file_ = nullptr;
    int rate_ = 0;
    uint64_t frames_ = 0;
    bool failed_ = false;
};

struct WavSound {
    int rate = 0;
    std::vector<int16_t> samples;
};

// A 16-bit mono PCM WAV file; empty when it is anything else.
std::optional<WavSound> readWav(const std::string& path);
