#include "sound.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "loudness.h"

namespace contentgen {
namespace {

// Constant bit rate, no replay-gain scan and no progress output: the same
// input gives the same bytes on every run.
const char* const kLameArgs[] = {"lame", "--silent", "-b", "64", "--noreplaygain", "-m", "m"};

// Low byte first, as WAV needs, whatever the byte order of the host: 0x1234 is stored as 34 12.
void put16(std::string& s, uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}
void put32(std::string& s, uint32_t v) {
    put16(s, uint16_t(v & 0xffff));
    put16(s, uint16_t(v >> 16));
}

// The final test covers a failed open too, because write does nothing on a stream that is already
// in a failed state.
bool writeAll(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
    return bool(out);
}

// False only when the file cannot be opened, and then *data is left as it was. An empty file
// counts as read and gives an empty string.
bool readAll(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *data = ss.str();
    return true;
}

// Returns the child's pid, or -1 when fork fails. argv only points into the strings of args, which
// stay alive until the child has its own copy of memory after fork.
pid_t startProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // Silences the program's output and keeps it from reading our input. Its stderr is not
        // redirected, so its own error messages still show.
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
        }
        // execvp returns only on failure. _exit then ends the child without running the parent's
        // exit handlers or flushing its copied stdio buffers a second time; speak and encodeMp3
        // read 127 as "program not found".
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Runs every command line, a few at a time; the exit status of each (127: not
// found, -1: not started or killed).
std::vector<int> runAll(const std::vector<std::vector<std::string>>& commands) {
    // sysconf gives -1 when the count is unknown, which the clamp turns into one process at a
    // time; 16 cores give 8.
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    size_t parallel = size_t(std::clamp(cores, 1L, 8L));
    std::vector<int> status(commands.size(), -1);
    std::vector<std::pair<pid_t, size_t>> running;
    // Waits for whichever child ends next and files its status under the index of its command,
    // since children may finish in another order than they started.
    auto finishOne = [&]() {
        int st = 0;
        pid_t pid = wait(&st);
        // Without clearing the list here, the loops that wait for it to shrink would spin for ever
        // once wait fails. The commands still listed keep -1.
        if (pid < 0) {
            running.clear();
            return;
        }
        for (auto it = running.begin(); it != running.end(); ++it)
            if (it->first == pid) {
                status[it->second] = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                running.erase(it);
                return;
            }
    };
    for (size_t i = 0; i < commands.size(); ++i) {
        while (running.size() >= parallel) finishOne();
        // A failed fork adds nothing to the list, so that command keeps its initial -1 and the
        // others still run.
        pid_t pid = startProgram(commands[i]);
        if (pid > 0) running.push_back({pid, i});
    }
    while (!running.empty()) finishOne();
    return status;
}

// mkdtemp overwrites the X characters in place, so the template must be a writable array. An empty
// result means failure, and callers test for it before building paths.
std::string tempFolder() {
    char dirTemplate[] = "/tmp/mp_contentgen_XXXXXX";
    const char* tmp = mkdtemp(dirTemplate);
    return tmp ? tmp : "";
}

// --- the synthesiser -------------------------------------------------------------------

constexpr double kTau = 2 * M_PI;

// Fixed-seed noise, so every build makes the same effects.
struct Noise {
    // The xorshift state must not be zero: shifts and xors of zero stay zero, and the noise would
    // be constant. Seeds given as Noise{n} must keep to this.
    uint32_t s = 12345;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Maps the 32-bit state to -1 .. 1; a state of 2147483648 gives 0. Rounding to float can
        // reach both ends exactly.
        return float(s) / 2147483648.0f - 1.0f;
    }
};

// One-pole low-pass and high-pass filters.
struct LowPass {
    // The last output, carried from sample to sample, so each signal needs a filter object of its
    // own.
    float y = 0;
    float step(float x, double cutoff) {
        // The share of the way y moves towards x in one sample: a cutoff of 2500 Hz gives about
        // 0.51. It is worked out on each step so the cutoff may sweep. Callers get a high-pass by
        // subtracting the output from the input.
        float a = float(1 - std::exp(-kTau * cutoff / kSampleRate));
        y += a * (x - y);
        return y;
    }
};

// A straight rise, a hold at 1 and a straight fall, with 0 outside the note. Where both ramps
// overlap in a short note the lower one wins. With length 1 and release 0.04, t = 0.98 gives 0.5.
double adsr(double t, double length, double attack, double release) {
    if (t < 0 || t > length) return 0;
    double v = 1;
    if (t < attack) v = t / attack;
    if (length - t < release) v = std::min(v, (length - t) / release);
    return v;
}

// A plucked, bell-ish note: a few partials with an exponential decay.
void addNote(std::vector<float>& out, size_t start, double freq, double seconds, double gain,
             double brightness, bool wrap) {
    size_t n = size_t(seconds * kSampleRate);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kSampleRate;
        // The decay is relative to the note's length, so every note has dropped to exp(-3.5),
        // about 0.03, by its end; the release ramp takes that remainder to zero.
        double env = std::exp(-t * 3.5 / seconds) * adsr(t, seconds, 0.006, 0.04);
        double v = std::sin(kTau * freq * t) + brightness * 0.4 * std::sin(kTau * 2 * freq * t) +
                   brightness * 0.15 * std::sin(kTau * 3 * freq * t);
        // With wrap, a tail beyond the end is added at the start: in a buffer of 1000 samples,
        // position 1003 lands on 3. Without it the tail is cut off.
        size_t k = start + i;
        if (k >= out.size()) {
            if (!wrap) break;
            k %= out.size();
        }
        out[k] += float(v * env * gain);
    }
}

void addChirp(std::vector<float>& out, size_t start, double f0, double f1, double seconds,
              double gain) {
    size_t n = size_t(seconds * kSampleRate);
    double phase = 0;
    for (size_t i = 0; i < n && start + i < out.size(); ++i) {
        double t = double(i) / kSampleRate, u = t / seconds;
        // The phase is summed step by step because the frequency changes at each sample. The glide
        // is even in pitch, not in Hz: from 400 to 100 it passes 200 halfway. f0 must not be zero,
        // as it divides.
        phase += kTau * (f0 * std::pow(f1 / f0, u)) / kSampleRate;
        out[start + i] += float(std::sin(phase) * gain * adsr(t, seconds, 0.004, seconds * 0.5));
    }
}

// Adds a band of noise below cutoff and, when highPass is above 0, above highPass. The generator
// is passed by reference so that successive bursts continue its sequence and differ from each
// other.
void addNoise(std::vector<float>& out, Noise& rnd, size_t start, double seconds, double gain,
              double cutoff, double highPass) {
    size_t n = size_t(seconds * kSampleRate);
    LowPass lp, hp;
    for (size_t i = 0; i < n && start + i < out.size(); ++i) {
        double t = double(i) / kSampleRate;
        float x = lp.step(rnd.next(), cutoff);
        if (highPass > 0) x -= hp.step(x, highPass);
        out[start + i] += float(x * gain * adsr(t, seconds, 0.003, seconds * 0.6));
    }
}

// Sample index of a time, rounded down: 0.05 s is 1102. Negative times become 0, as converting
// them to size_t would be undefined.
size_t at(double seconds) {
    return size_t(std::max(0.0, seconds) * kSampleRate);
}

// Scales to the peak and fades both ends, so no clip starts or stops with a click.
void finish(std::vector<float>& s, double peak) {
    float top = 0;
    for (float v : s) top = std::max(top, std::fabs(v));
    // A silent buffer is left alone, which avoids dividing by zero.
    if (top > 0)
        for (float& v : s) v *= float(peak / top);
    // 5 ms is 110 samples. The limit of a quarter of the clip keeps the two fades from meeting in
    // a very short one.
    size_t fade = std::min(s.size() / 4, size_t(kSampleRate * 0.005));
    for (size_t i = 0; i < fade; ++i) {
        float g = float(i) / float(fade);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

}  // namespace

const std::vector<Loudness>& loudnessTable() {
    // Speech first: effects 4 dB and the music 14 dB under the voices. With every
    // file at its ceiling, the music, a voice and two effects at once peak at
    // -0.4 dBFS.
    static const std::vector<Loudness> table = {
        {SoundKind::Voice, "voice", -19, -8},
        {SoundKind::Effect, "effect", -23, -12},
        {SoundKind::Music, "music", -33, -25},
    };
    return table;
}

const Loudness& loudnessOf(SoundKind kind) {
    for (const Loudness& l : loudnessTable())
        if (l.kind == kind) return l;
    return loudnessTable().front();
}

namespace {

// A look-ahead limiter: the gain each sample needs to stay under `ceiling`,
// spread by a running minimum and smoothed by a running mean over the same
// window, so the gain never rises above what any sample in reach needs and
// moves without clicks. A looping clip is treated as a circle, so its seam
// stays smooth.
void limit(std::vector<float>& s, double ceiling, bool loops) {
    const size_t reach = size_t(0.005 * kSampleRate);
    const size_t n = s.size();
    if (n == 0) return;
    loops = loops && n > 2 * reach;
    std::vector<float> need = peakEnvelope(s, loops), spread(n);
    for (float& v : need) v = v > ceiling ? float(ceiling / v) : 1.0f;
    for (size_t i = 0; i < n; ++i) {
        size_t a = i > reach ? i - reach : 0, b = std::min(n, i + reach + 1);
        spread[i] = *std::min_element(need.begin() + long(a), need.begin() + long(b));
        if (loops && i < reach)  // the end of the loop is within reach too
            spread[i] =
                std::min(spread[i], *std::min_element(need.end() - long(reach - i), need.end()));
        if (loops && i + reach >= n)
            spread[i] = std::min(
                spread[i], *std::min_element(need.begin(), need.begin() + long(i + reach + 1 - n)));
    }
    // The mean over [i - reach, i + reach]; past the ends, the end's own value
    // (which covers every sample within reach of that end), or round the loop.
    auto at = [&](long k) {
        return spread[size_t(loops ? (k % long(n) + long(n)) % long(n)
                                   : std::clamp(k, 0L, long(n) - 1))];
    };
    double sum = 0;
    for (long k = -long(reach); k <= long(reach); ++k) sum += at(k);
    const double width = double(2 * reach + 1);
    for (size_t i = 0; i < n; ++i) {
        s[i] *= float(std::min(1.0, sum / width));
        sum += at(long(i + reach + 1)) - at(long(i) - long(reach));
    }
}

}  // namespace

void level(std::vector<float>& samples, SoundKind kind, bool loops, double margin) {
    const Loudness& target = loudnessOf(kind);
    const double ceiling = fromDb(target.ceiling - margin);
    for (int pass = 0; pass < 20; ++pass) {
        double now = clipLoudness(samples, kSampleRate);
        if (!std::isfinite(now)) return;
        for (float& v : samples) v *= float(fromDb(target.target - now));
        limit(samples, ceiling, loops);
        if (std::fabs(clipLoudness(samples, kSampleRate) - target.target) < 0.2) return;
    }
}

// The remainder 0 .. 24 counts semitones above 220 Hz, so 12 gives 440 and 24 gives 880. Different
// names can share a pitch. Reading bytes as unsigned keeps the hash the same where plain char is
// signed.
double pitchFromName(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return 220.0 * std::pow(2.0, double(h % 25u) / 12.0);
}

std::string makeWav(const SoundDescription& description) {
    double seconds = std::clamp(description.seconds, 0.05, 60.0);
    double pitch = std::clamp(description.pitch, 40.0, 8000.0);
    std::vector<float> samples(size_t(seconds * kSampleRate));
    // Longer clips (music) step through a major triad so they are told apart from effects.
    static const double kSteps[] = {1.0, 1.25, 1.5, 1.25};
    const double noteSeconds = 0.25;
    // Carried across the note changes, so the wave stays continuous and the steps do not click.
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        double t = double(i) / kSampleRate;
        double f = pitch;
        // At t = 0.6 the index is 2, so the pitch is multiplied by 1.5; the pattern repeats each
        // second.
        if (seconds > 1.0) f *= kSteps[size_t(t / noteSeconds) % 4];
        phase += 2 * M_PI * f / kSampleRate;
        double env = std::min({1.0, t / 0.01, (seconds - t) / 0.06});
        samples[i] =
            float((std::sin(phase) * 0.8 + std::sin(2 * phase) * 0.2) * 0.5 * std::max(env, 0.0));
    }
    return wavFromSamples(samples);
}

std::string wavFromSamples(const std::vector<float>& samples) {
    size_t n = samples.size();
    std::string s;
    s.reserve(44 + n * 2);
    s += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 44 header bytes minus 8 is 36, plus two
    // bytes per sample.
    put32(s, uint32_t(36 + n * 2));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);  // PCM
    put16(s, 1);  // mono
    put32(s, kSampleRate);
    // Bytes per second, followed by bytes per sample frame and bits per sample. These must change
    // together if the format does.
    put32(s, kSampleRate * 2);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, uint32_t(n * 2));
    // Clamping comes before the conversion, since a louder sample would otherwise wrap to the
    // opposite sign in 16 bits.
    for (float v : samples)
        put16(s, uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
    return s;
}

// Walks the chunks until it meets "data", skipping those it does not know. *samples changes only
// on success, but *rate is set as soon as a "fmt " chunk is read.
bool samplesFromWav(const std::string& wav, std::vector<float>* samples, int* rate) {
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") || wav.compare(8, 4, "WAVE")) return false;
    // Neither reader checks bounds; the code around them tests the size first.
    auto u16 = [&](size_t o) {
        return unsigned(uint8_t(wav[o])) | unsigned(uint8_t(wav[o + 1])) << 8;
    };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    size_t pos = 12;
    int channels = 0, bits = 0;
    while (pos + 8 <= wav.size()) {
        std::string id = wav.substr(pos, 4);
        size_t size = u32(pos + 4);
        size_t body = pos + 8;
        if (id == "fmt " && body + 16 <= wav.size()) {
            channels = int(u16(body + 2));
            *rate = int(u32(body + 4));
            bits = int(u16(body + 14));
        } else if (id == "data") {
            // Also refuses a data chunk that comes before "fmt ", because channels and bits are
            // then still 0.
            if (channels != 1 || bits != 16) return false;
            // A writer that streams may leave the data size as "unknown".
            size_t end = std::min(wav.size(), size >= 0x7ffff000 ? wav.size() : body + size);
            samples->clear();
            // Reads as far as the file goes if it is cut short, and drops an odd last byte.
            for (size_t o = body; o + 1 < end; o += 2)
                samples->push_back(float(int16_t(u16(o))) / 32768.0f);
            return true;
        }
        // Chunks are padded to an even length, and the stored size omits the pad byte: a size of 5
        // moves on by 6.
        pos = body + size + (size & 1);
    }
    return false;
}

bool synthEffect(const std::string& name, double seconds, double pitch, std::vector<float>* out) {
    std::vector<float> s(std::max<size_t>(at(seconds), 64), 0.0f);
    Noise rnd;
    double len = double(s.size()) / kSampleRate;
    const double f = pitch;
    if (name == "pop") {
        addChirp(s, 0, f * 1.6, f * 0.5, std::min(len, 0.14), 0.9);
    } else if (name == "click") {
        addNoise(s, rnd, 0, std::min(len, 0.02), 0.8, 6000, 800);
        addChirp(s, 0, f * 2, f * 1.5, std::min(len, 0.05), 0.6);
    } else if (name == "whoosh") {
        size_t n = s.size();
        LowPass lp;
        for (size_t i = 0; i < n; ++i) {
            double u = double(i) / double(n);
            float x = lp.step(rnd.next(), 300 + 3500 * std::sin(M_PI * u));
            s[i] = float(x * std::sin(M_PI * u));
        }
    } else if (name == "pour" || name == "water" || name == "shower") {
        bool stream = name != "pour";
        addNoise(s, rnd, 0, len, 0.7, stream ? 5000 : 1800, stream ? 900 : 200);
        Noise bubbles{99};
        for (double t = 0.02; t < len - 0.08; t += 0.045 + 0.05 * std::fabs(bubbles.next()))
            addChirp(s, at(t), f * (0.8 + 0.4 * std::fabs(bubbles.next())), f * 2.2, 0.05, 0.35);
    } else if (name == "crack") {
        for (int k = 0; k < 3; ++k) addNoise(s, rnd, at(k * 0.06), 0.04, 1.0 - k * 0.25, 5000, 400);
        addChirp(s, at(0.02), f, f * 0.6, std::min(len, 0.1), 0.4);
    } else if (name == "splash") {
        addNoise(s, rnd, 0, len, 1.0, 4000, 300);
        Noise bubbles{7};
        for (double t = len * 0.3; t < len - 0.06; t += 0.05)
            addChirp(s, at(t), f * (1 + std::fabs(bubbles.next())), f * 2.5, 0.04, 0.25);
    } else if (name == "sparkle") {
        const double scale[] = {1, 1.125, 1.25, 1.5, 1.667, 2, 2.25, 2.5};
        Noise pick{3};
        int k = 0;
        for (double t = 0; t < len - 0.1; t += 0.07, ++k)
            addNote(s, at(t), f * scale[size_t(std::fabs(pick.next()) * 8) % 8], 0.3, 0.35, 0.2,
                    false);
    } else if (name == "brush" || name == "rub" || name == "pencil") {
        // A rub's pitch sets how bright it is and how quick its strokes: a towel
        // is low and slow, a duster high and quick.
        double rate = name == "rub" ? 3 + f / 100 : name == "pencil" ? 12 : 5;
        double cutoff = name == "pencil" ? 7000 : name == "rub" ? f * 6 : 2500;
        LowPass lp, hp;
        for (size_t i = 0; i < s.size(); ++i) {
            double t = double(i) / kSampleRate;
            float x = lp.step(rnd.next(), cutoff);
            x -= hp.step(x, 400);
            s[i] = float(x * (0.3 + 0.7 * std::pow(std::sin(M_PI * rate * t), 2)));
        }
    } else if (name == "engine" || name == "motor" || name == "buzz") {
        double base = name == "engine" ? f * 0.25 : name == "motor" ? f * 0.5 : f;
        double phase = 0;
        LowPass lp;
        for (size_t i = 0; i < s.size(); ++i) {
            double t = double(i) / kSampleRate;
            double wobble = 1 + 0.06 * std::sin(kTau * (name == "buzz" ? 9 : 3) * t);
            phase += base * wobble / kSampleRate;
            double saw = 2 * (phase - std::floor(phase)) - 1;
            s[i] = lp.step(float(saw), base * 6) + 0.08f * rnd.next();
        }
    } else if (name == "eat" || name == "crunch") {
        for (double t = 0; t < len - 0.08; t += 0.18) addNoise(s, rnd, at(t), 0.08, 1, 2500, 300);
    } else if (name == "shutter") {
        addNoise(s, rnd, 0, 0.03, 1, 8000, 1500);
        addNoise(s, rnd, at(0.03), std::min(0.08, len * 0.4), 0.5, 3000, 400);
        addNoise(s, rnd, at(std::min(0.14, len * 0.6)), 0.03, 0.9, 8000, 1500);
    } else if (name == "coin" || name == "ding") {
        addNote(s, 0, f, std::min(len, 0.12), 0.5, 0.6, false);
        addNote(s, at(std::min(0.08, len / 3)), f * 1.335, len - std::min(0.08, len / 3), 0.6, 0.6,
                false);
    } else if (name == "chime" || name == "tada") {
        const double steps[] = {1, 1.25, 1.5, 2};
        double gap = std::min(0.09, len / 6);
        for (int k = 0; k < 4; ++k)
            addNote(s, at(k * gap), f * steps[k], len - k * gap, 0.45, name == "tada" ? 1 : 0.3,
                    false);
    } else if (name == "swoopUp" || name == "swoopDown") {
        bool up = name == "swoopUp";
        addChirp(s, 0, up ? f * 0.5 : f * 2, up ? f * 2 : f * 0.5, len, 0.8);
    } else if (name == "bubble") {
        for (double t = 0; t < len - 0.06; t += 0.08) addChirp(s, at(t), f, f * 2.5, 0.06, 0.6);
    } else if (name == "boing") {
        double phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            double t = double(i) / kSampleRate;
            phase +=
                kTau * f * (1 + 0.3 * std::sin(kTau * 12 * t) * std::exp(-t * 4)) / kSampleRate;
            s[i] = float(std::sin(phase) * std::exp(-t * 5 / len));
        }
    } else if (name == "note") {
        addNote(s, 0, f, len, 0.8, 0.8, false);
    } else if (name == "sizzle") {
        LowPass hp;
        Noise pops{5};
        for (size_t i = 0; i < s.size(); ++i) {
            float x = rnd.next();
            x -= hp.step(x, 2500);
            s[i] = x * 0.4f * (std::fabs(pops.next()) > 0.995f ? 3.0f : 1.0f);
        }
    } else {
        return false;
    }
    // Snaps and clicks are mostly peak: a soft saturation firms them up, so they
    // reach the effects' loudness under its ceiling instead of sounding thin.
    if (name == "crack" || name == "shutter") {
        float top = 0;
        for (float v : s) top = std::max(top, std::fabs(v));
        if (top > 0)
            for (float& v : s) v = std::tanh(4 * v / top);
    }
    finish(s, 0.85);
    level(s, SoundKind::Effect);
    *out = std::move(s);
    return true;
}

std::vector<float> synthMusic(int bars, double bpm) {
    double beat = 60.0 / bpm;
    std::vector<float> out(size_t(bars * 4 * beat * kSampleRate), 0.0f);
    // C major: I - V - vi - IV, each chord a bar; the melody a fixed, singable line.
    const double c4 = 261.63;
    auto note = [&](int semitones) { return c4 * std::pow(2.0, semitones / 12.0); };
    const int roots[] = {0, 7, 9, 5};
    const int melody[][8] = {{4, 7, 9, 7, 4, 2, 0, 2},  {2, 4, 7, 4, 2, -1, 2, 7},
                             {9, 7, 4, 7, 9, 12, 9, 7}, {5, 4, 2, 4, 5, 9, 7, 5},
                             {4, 7, 9, 12, 9, 7, 4, 2}, {2, 4, 7, 9, 7, 4, 2, -1},
                             {0, 4, 9, 7, 4, 0, 4, 9},  {5, 9, 7, 5, 4, 2, 0, 2}};
    Noise rnd;
    for (int bar = 0; bar < bars; ++bar) {
        double t0 = bar * 4 * beat;
        int root = roots[bar % 4];
        for (int b = 0; b < 4; ++b) {
            // Bass on every beat (root, fifth), soft kick on 1 and 3, hat off the beat.
            addNote(out, at(t0 + b * beat), note(root - 24 + (b % 2 ? 7 : 0)), beat * 1.3, 0.32,
                    0.2, true);
            if (b % 2 == 0) {
                std::vector<float> kick(at(0.15), 0.0f);
                addChirp(kick, 0, 120, 45, 0.15, 0.55);
                for (size_t i = 0; i < kick.size(); ++i)
                    out[(at(t0 + b * beat) + i) % out.size()] += kick[i];
            }
            std::vector<float> hat(at(0.04), 0.0f);
            addNoise(hat, rnd, 0, 0.04, 0.12, 9000, 5000);
            for (size_t i = 0; i < hat.size(); ++i)
                out[(at(t0 + (b + 0.5) * beat) + i) % out.size()] += hat[i];
        }
        for (int k = 0; k < 8; ++k) {
            int m = melody[bar % 8][k];
            addNote(out, at(t0 + k * beat / 2), note(m + 12), beat * 0.9, 0.3, 0.5, true);
        }
        // A soft chord pad under the tune.
        for (int interval : {0, 4, 7}) {
            int third = (root == 9 && interval == 4) ? 3 : interval;
            addNote(out, at(t0), note(root + third - 12), beat * 4.5, 0.08, 0.1, true);
        }
    }
    float top = 0;
    for (float v : out) top = std::max(top, std::fabs(v));
    for (float& v : out) v *= 0.8f / top;
    level(out, SoundKind::Music, true);
    return out;
}

// The voice of every spoken line: Festival's HTS voice "slt", a clear, warm
// American English woman's voice, raised a few semitones (the HTS engine has
// no pitch control of its own, so the generator shifts it, keeping the
// formants: resampling would move them too and blur the words). The pace is set
// per line.
const char* const kVoiceProgram = "text2wave";
const char* const kVoicePackages = "festival and festvox-us-slt-hts";
const char* const kVoiceSetup = "voice_cmu_us_slt_arctic_hts";
// Silence kept before and after the words, so the line starts when it is played.
constexpr double kVoiceMargin = 0.03;
constexpr double kVoiceSemitones = 3;

namespace {

// The pitch period in samples around each point, every `hop` samples (0 where
// the sound is quiet or unvoiced): normalised autocorrelation over 30 ms for
// voices between 90 and 450 Hz.
std::vector<float> pitchPeriods(const std::vector<float>& x, size_t hop) {
    const long n = long(x.size()), window = long(0.03 * kSampleRate);
    const long minLag = kSampleRate / 450, maxLag = kSampleRate / 90;
    std::vector<float> periods(x.size() / hop + 1, 0.0f);
    for (size_t f = 0; f < periods.size(); ++f) {
        long a = long(f * hop) - window / 2;
        if (a < 0 || a + window + maxLag >= n) continue;
        double e0 = 0;
        for (long i = 0; i < window; ++i) e0 += double(x[size_t(a + i)]) * x[size_t(a + i)];
        if (e0 / double(window) < 1e-5) continue;
        double best = 0;
        long bestLag = 0;
        for (long lag = minLag; lag <= maxLag; ++lag) {
            double r = 0, e1 = 0;
            for (long i = 0; i < window; ++i) {
                double u = x[size_t(a + i)], v = x[size_t(a + i + lag)];
                r += u * v;
                e1 += v * v;
            }
            double score = r / std::sqrt(e0 * e1 + 1e-12);
            if (score > best) best = score, bestLag = lag;
        }
        if (best > 0.6) periods[f] = float(bestLag);
    }
    return periods;
}

}  // namespace

// Pitch-synchronous overlap-add: the voiced parts are cut into two-period
// grains at their pitch marks (one per period, on the period's crest) and laid
// down again at marks closer together by the pitch ratio; each grain keeps its
// own shape, so the formants stay where they are, and the length does not
// change. Unvoiced parts are laid down as they were.
void raisePitch(std::vector<float>& x, double semitones) {
    const double ratio = std::pow(2.0, semitones / 12);
    const size_t hop = kSampleRate / 200;
    const long n = long(x.size()), unvoiced = kSampleRate / 100;
    std::vector<float> periods = pitchPeriods(x, hop);
    auto periodAt = [&](long t) {
        return long(periods[std::min(periods.size() - 1, size_t(std::max(0L, t)) / hop)]);
    };
    struct Mark {
        long at, half;  // the grain's centre and half its length
        bool voiced;
    };
    std::vector<Mark> marks;
    for (long t = 0; t < n;) {
        long p = periodAt(t);
        if (p == 0) {
            marks.push_back({t, unvoiced, false});
            t += unvoiced;
            continue;
        }
        long lo = std::max(0L, t - p / 4), hi = std::min(n - 1, t + p / 4), crest = lo;
        for (long k = lo; k <= hi; ++k)
            if (x[size_t(k)] > x[size_t(crest)]) crest = k;
        if (!marks.empty() && crest <= marks.back().at) crest = marks.back().at + 1;
        marks.push_back({crest, p, true});
        t = crest + p;
    }
    if (marks.empty()) return;
    std::vector<double> sum(x.size(), 0.0), weight(x.size(), 0.0);
    size_t nearest = 0;
    for (double out = double(marks[0].at); out < double(n);) {
        while (nearest + 1 < marks.size() && std::fabs(double(marks[nearest + 1].at) - out) <
                                                 std::fabs(double(marks[nearest].at) - out))
            ++nearest;
        const Mark& m = marks[nearest];
        long centre = std::lround(out);
        for (long j = -m.half; j <= m.half; ++j) {
            long from = m.at + j, to = centre + j;
            if (from < 0 || from >= n || to < 0 || to >= n) continue;
            double w = 0.5 + 0.5 * std::cos(M_PI * double(j) / double(m.half));
            sum[size_t(to)] += x[size_t(from)] * w;
            weight[size_t(to)] += w;
        }
        out += m.voiced ? double(m.half) / ratio : double(m.half);
    }
    // Closer grains overlap more: divide by the windows' sum where it passes 1.
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(sum[i] / std::max(1.0, weight[i]));
}

namespace {

// Cuts the synthesiser's lead-in and trailing silence down to the margin.
void trimSilence(std::vector<float>& s) {
    const float quiet = float(fromDb(-45));
    size_t first = 0, last = s.size();
    while (first < s.size() && std::fabs(s[first]) < quiet) ++first;
    while (last > first && std::fabs(s[last - 1]) < quiet) --last;
    size_t margin = size_t(kVoiceMargin * kSampleRate);
    first = first > margin ? first - margin : 0;
    last = std::min(s.size(), last + margin);
    s = std::vector<float>(s.begin() + long(first), s.begin() + long(last));
}

}  // namespace

bool speak(const std::vector<VoiceLine>& lines, std::vector<std::string>* wavs,
           std::string* error) {
    std::string dir = tempFolder();
    if (dir.empty()) {
        *error = "cannot make a temporary folder";
        return false;
    }
    auto textPath = [&](size_t i) { return dir + "/" + std::to_string(i) + ".txt"; };
    auto wavPath = [&](size_t i) { return dir + "/" + std::to_string(i) + ".wav"; };
    // The text goes in a file of its own, so no word of it is read as an option.
    std::vector<std::vector<std::string>> commands;
    bool ok = true;
    for (size_t i = 0; i < lines.size() && ok; ++i) {
        char pace[32];
        snprintf(pace, sizeof pace, "%.3f", std::clamp(lines[i].pace, 0.5, 2.0));
        std::string setup = std::string("(begin (") + kVoiceSetup +
                            ") (set! hts_engine_params (append hts_engine_params (list (list "
                            "\"-r\" " +
                            pace + ")))))";
        ok = writeAll(textPath(i), lines[i].text + "\n");
        commands.push_back({kVoiceProgram, "-F", std::to_string(kSampleRate), "-eval", setup, "-o",
                            wavPath(i), textPath(i)});
    }
    if (!ok) *error = "cannot write a temporary file";
    std::vector<int> status = ok ? runAll(commands) : std::vector<int>(lines.size(), -1);
    wavs->assign(lines.size(), {});
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string wav;
        std::vector<float> samples;
        int rate = 0;
        bool spoken = status[i] == 0 && readAll(wavPath(i), &wav) &&
                      samplesFromWav(wav, &samples, &rate) && rate == kSampleRate &&
                      !samples.empty();
        if (spoken) {
            raisePitch(samples, kVoiceSemitones);
            trimSilence(samples);
            level(samples, SoundKind::Voice);
            (*wavs)[i] = wavFromSamples(samples);
        } else if (ok) {
            ok = false;
            *error = status[i] == 127
                         ? std::string("the ") + kVoiceProgram +
                               " program was not found (install the Debian packages " +
                               kVoicePackages + ", or run scripts/install-deps)"
                         : std::string(kVoiceProgram) + " failed to say \"" + lines[i].text +
                               "\" (are the Debian packages " + kVoicePackages + " installed?)";
        }
        unlink(textPath(i).c_str());
        unlink(wavPath(i).c_str());
    }
    rmdir(dir.c_str());
    return ok;
}

namespace {

// Runs lame on each input (encoding WAV bytes to MP3, or with `decode` MP3 to
// WAV), a few at a time, never through a shell. The outputs, "" for each that
// failed; false and a message naming the first failure when any did.
bool runLame(const std::vector<std::string>& inputs, bool decode, std::vector<std::string>* outputs,
             std::string* error) {
    outputs->assign(inputs.size(), {});
    std::string dir = tempFolder();
    if (dir.empty()) {
        *error = "cannot make a temporary folder";
        return false;
    }
    auto inPath = [&](size_t i) {
        return dir + "/" + std::to_string(i) + (decode ? ".mp3" : ".wav");
    };
    auto outPath = [&](size_t i) {
        return dir + "/" + std::to_string(i) + (decode ? ".wav" : ".mp3");
    };
    bool allOk = true;
    std::vector<std::vector<std::string>> commands;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!writeAll(inPath(i), inputs[i])) {
            *error = "cannot write a temporary file";
            allOk = false;
            break;
        }
        std::vector<std::string> args(std::begin(kLameArgs), std::end(kLameArgs));
        if (decode) args = {"lame", "--silent", "--decode"};
        args.push_back(inPath(i));
        args.push_back(outPath(i));
        commands.push_back(args);
    }
    std::vector<int> status = allOk ? runAll(commands) : std::vector<int>(inputs.size(), -1);
    for (size_t i = 0; i < inputs.size(); ++i) {
        bool ok = i < status.size() && status[i] == 0 && readAll(outPath(i), &(*outputs)[i]);
        if (!ok && allOk) {
            allOk = false;
            *error = status[i] == 127
                         ? "the lame program was not found (install the Debian package lame)"
                         : "lame failed";
        }
        if (!ok) (*outputs)[i].clear();
        unlink(inPath(i).c_str());
        unlink(outPath(i).c_str());
    }
    rmdir(dir.c_str());
    return allOk;
}

}  // namespace

bool encodeMp3(std::vector<Mp3Job>& jobs, std::string* error) {
    std::vector<size_t> todo(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) todo[i] = i;
    // The encoder's rounding lifts some peaks of the decoded file: a levelled
    // clip whose decoded true peak passes its ceiling is levelled again with
    // more room and encoded again.
    for (int round = 0; round < 4 && !todo.empty(); ++round) {
        std::vector<std::string> wavs, mp3s;
        for (size_t i : todo) wavs.push_back(jobs[i].wav);
        bool ok = runLame(wavs, false, &mp3s, error);
        for (size_t k = 0; k < todo.size(); ++k) {
            jobs[todo[k]].mp3 = mp3s[k];
            jobs[todo[k]].ok = !mp3s[k].empty();
        }
        if (!ok) return false;
        std::vector<size_t> check;
        for (size_t i : todo)
            if (jobs[i].levelled) check.push_back(i);
        std::vector<std::string> encoded, decoded;
        for (size_t i : check) encoded.push_back(jobs[i].mp3);
        if (!runLame(encoded, true, &decoded, error)) return false;
        todo.clear();
        for (size_t k = 0; k < check.size(); ++k) {
            Mp3Job& job = jobs[check[k]];
            std::vector<float> heard, samples;
            int rate = 0;
            if (!samplesFromWav(decoded[k], &heard, &rate) ||
                !samplesFromWav(job.wav, &samples, &rate))
                continue;
            double over = toDb(truePeak(heard)) - loudnessOf(job.kind).ceiling;
            if (over <= 0) continue;
            job.margin += over + 0.25;
            level(samples, job.kind, job.loops, job.margin);
            job.wav = wavFromSamples(samples);
            todo.push_back(check[k]);
        }
    }
    return true;
}

}  // namespace contentgen
