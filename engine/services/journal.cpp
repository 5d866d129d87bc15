/*
 * Turns trace events into lines of JSON and sends them to a file, standard output, a vector in
 * memory, or a stream and the vector together. open() and captureInto() choose where lines go, and
 * start() subscribes only if one of them has already done so. After that each event goes through
 * write(), which takes the frame number from the clock, has format() build the line and hands it
 * on. stop() ends the subscription before it closes the file, so no event reaches a closed stream.
 */
#include "engine/services/journal.h"

#include <cinttypes>
#include <cmath>

#include "engine/base/real_text.h"
#include "engine/context.h"

namespace {

constexpr double kFramesPerSecond = 30;

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not valid.
size_t utf8Length(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    // The high bits of the lead byte give the length and the mask keeps its payload: E2 82 AC
    // starts as n = 3, cp = 2 and ends as 0x20AC. A stray continuation byte matches no case and
    // yields 0.
    if ((c & 0xE0) == 0xC0)
        n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. It rejects overlong
    // forms such as C0 AF, which decodes to 0x2F, below 0x80.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

void appendJsonString(std::string& out, const std::string& text) {
    out.push_back('"');
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t n = utf8Length(text, i);
            // Only one byte is skipped, so decoding resumes at the very next one: E2 82 followed
            // by 'A' gives two replacement characters and then the A.
            if (n == 0) {
                out.append("\xEF\xBF\xBD");
                ++i;
            } else {
                out.append(text, i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out.append(buf);
                } else {
                    out.push_back(char(c));
                }
        }
        ++i;
    }
    out.push_back('"');
}

void appendJsonReal(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");  // JSON has no infinities
        return;
    }
    std::string text = engine::shortestRealText(value);
    // Keeps a whole real distinct from an integer field: a text of 3 becomes 3.0, while one with
    // an exponent stays as it is.
    if (text.find_first_of(".e") == std::string::npos) text.append(".0");
    out.append(text);
}

std::string Journal::format(const engine::trace::Event& event, int64_t frame) {
    std::string line;
    line.reserve(96);
    char head[64];
    std::snprintf(head, sizeof head,
                  "{\"t\":%.4f,\"frame\":%" PRId64 ",\"ev\":", double(frame) / kFramesPerSecond,
                  frame);
    line.append(head);
    appendJsonString(line, event.ev);
    for (const auto& field : event.fields) {
        line.push_back(',');
        appendJsonString(line, field.key);
        line.push_back(':');
        const auto& v = field.value;
        // The string case comes last without a test, so a new type in the variant needs its own
        // branch here or std::get throws.
        if (std::holds_alternative<std::nullptr_t>(v))
            line.append("null");
        else if (const bool* b = std::get_if<bool>(&v))
            line.append(*b ? "true" : "false");
        else if (const int64_t* i = std::get_if<int64_t>(&v))
            line.append(std::to_string(*i));
        else if (const double* d = std::get_if<double>(&v))
            appendJsonReal(line, *d);
        else
            appendJsonString(line, std::get<std::string>(v));
    }
    line.push_back('}');
    return line;
}

Journal::~Journal() {
    stop();
}

bool Journal::open(const std::string& file) {
    if (file.empty()) return true;
    if (file == "-") {
        file_ = stdout;
        ownsFile_ = false;
        return true;
    }
    file_ = std::fopen(file.c_str(), "w");
    ownsFile_ = file_ != nullptr;
    return file_ != nullptr;
}

void Journal::start(const engine::Context& ctx) {
    clock_ = engine::Weak<const engine::Context>(&ctx);
    if (!file_ && !capture_) return;
    // The callback holds this object's address, so the journal must outlive the subscription; the
    // destructor sees to that through stop().
    engine::trace::subscribe([this](const engine::trace::Event& e) { write(e); });
    subscribed_ = true;
}

void Journal::stop() {
    if (subscribed_) engine::trace::unsubscribe();
    subscribed_ = false;
    if (file_) std::fflush(file_);
    // Standard output is flushed above but left open, as ownsFile_ is set only for a file that
    // open() made.
    if (ownsFile_) std::fclose(file_);
    file_ = nullptr;
    ownsFile_ = false;
}

void Journal::write(const engine::trace::Event& event) {
    int64_t frame = engine::frameNumberOf(clock_.get());
    std::string line = format(event, frame);
    if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
        // A reader of a pipe sees a script's marks as they happen.
        if (event.ev == "mark") std::fflush(file_);
    }
    if (capture_) capture_->push_back(std::move(line));
}
