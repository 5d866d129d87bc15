/*
 * Parses JSON text by recursive descent into flat arrays kept by the document: values_ holds the
 * nodes, while items_ and members_ list the children of arrays and objects by index. parse()
 * clears what an earlier call left, makes value 0 the root and hands it to Parser::value(), which
 * picks a reader by the first character and recurses for nested containers. A container records
 * only a first index and a count, so get(), at() and size() need the document as well as the
 * value. The first failure stops the parse, and parse() turns its position into a line number.
 */
#include "engine/content/json_reader.h"

#include <cstring>

#include "engine/base/real_text.h"

namespace engine {

// The state of one parse() call. Values are passed around as indices (`at`), not pointers, because
// values_ can reallocate whenever a nested value is added.
struct JsonDocument::Parser {
    Parser(JsonDocument& d, std::string_view text)
        : doc(d), begin(text.data()), p(text.data()), end(text.data() + text.size()) {}

    JsonDocument& doc;
    const char* begin;
    const char* p;
    const char* end;
    const char* failure = nullptr;
    const char* failAt = nullptr;
    // Children of the containers still open, innermost last. Nested containers share the stack,
    // and each cuts it back to its own mark when it closes.
    std::vector<uint32_t> itemStack;
    std::vector<std::pair<std::string_view, uint32_t>> memberStack;

    // Keeps only the first failure and where p stood then. It returns false so that a reader can
    // fail and return in one statement.
    bool fail(const char* what) {
        if (!failure) failure = what, failAt = p;
        return false;
    }
    void skipSpace() {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
    }
    bool literal(const char* word, JsonValue::Type type, uint32_t at) {
        size_t n = strlen(word);
        if (size_t(end - p) < n || memcmp(p, word, n) != 0) return fail("invalid token");
        p += n;
        doc.values_[at].type = type;
        return true;
    }

    // Checks the JSON grammar by hand before converting, so forms a library reader might take,
    // such as "inf" or ".5", are refused here. After a leading 0 no more digits are read: "01"
    // stops at the 1, which the caller then rejects.
    bool number(uint32_t at) {
        const char* start = p;
        if (p < end && *p == '-') ++p;
        if (p >= end || !(*p >= '0' && *p <= '9')) return fail("invalid number");
        if (*p == '0')
            ++p;
        else
            while (p < end && *p >= '0' && *p <= '9') ++p;
        if (p < end && *p == '.') {
            ++p;
            if (p >= end || !(*p >= '0' && *p <= '9')) return fail("invalid number");
            while (p < end && *p >= '0' && *p <= '9') ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-')) ++p;
            if (p >= end || !(*p >= '0' && *p <= '9')) return fail("invalid number");
            while (p < end && *p >= '0' && *p <= '9') ++p;
        }
        double v = 0;
        if (!readReal(start, p, v)) {
            // Puts the failure at the start of the number, not after it. Both 1e400 and 1e-400 end
            // up here.
            p = start;
            return fail("number out of range");
        }
        doc.values_[at].type = JsonValue::Type::Number;
        doc.values_[at].number = v;
        return true;
    }

    // Writes the shortest UTF-8 form: U+20AC takes the three-byte branch and gives E2 82 AC. The
    // caller must pass a valid code point, as nothing is checked here.
    static void putUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    bool hex4(uint32_t* out) {
        if (end - p < 4) return fail("invalid escape");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = p[i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= uint32_t(c - 'A' + 10);
            else
                return fail("invalid escape");
        }
        // p moves only after four good digits, so a failure is placed at the first of them.
        p += 4;
        *out = v;
        return true;
    }

    // One UTF-8 sequence starting at p (not ASCII); false when malformed.
    bool utf8Sequence() {
        unsigned char c = static_cast<unsigned char>(*p);
        // n is the number of continuation bytes. Stray continuation bytes and the leads C0 and C1,
        // which could only start overlong forms, give -1; leads above F4 are refused on the next
        // line.
        int n = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : -1;
        if (n < 0 || c > 0xF4 || end - p <= n) return fail("invalid UTF-8");
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for n = 1, 2 or 3.
        uint32_t cp = c & (0x3F >> n);
        for (int i = 1; i <= n; ++i) {
            unsigned char d = static_cast<unsigned char>(p[i]);
            if ((d & 0xC0) != 0x80) return fail("invalid UTF-8");
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms, encoded surrogates and code points above 10FFFF. Two-byte forms
        // need no test, since leads from C2 up already start at 0x80.
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return fail("invalid UTF-8");
        p += n + 1;
        return true;
    }

    // A string starting at the opening quote.
    bool string(std::string_view* out) {
        ++p;
        const char* start = p;
        bool escaped = false;
        if (!scanString(&escaped)) return false;
        const char* stop = p;
        ++p;
        // Without escapes the view points straight into the input text and nothing is copied, so
        // it is valid only as long as that text is.
        if (!escaped) {
            *out = std::string_view(start, size_t(stop - start));
            return true;
        }
        return unescape(start, stop, out);
    }

    // Moves p from the first character of a string to its closing quote,
    // checking what lies between; `escaped` is set when a backslash is met.
    bool scanString(bool* escaped) {
        while (true) {
            if (p >= end) return fail("unterminated string");
            unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"') return true;
            if (c < 0x20) return fail("control character in string");
            if (c == '\\') {
                *escaped = true;
                // Skips the escaped character too, so that \" does not end the string. Whether the
                // escape is valid is left to unescape().
                p += 2;
                continue;
            }
            if (c < 0x80)
                ++p;
            else if (!utf8Sequence())
                return false;
        }
    }

    // Decodes the string between `start` and `stop` (its closing quote), p being
    // just past the quote, into the document's buffer, reserved to the text's
    // size so views stay valid.
    bool unescape(const char* start, const char* stop, std::string_view* out) {
        std::string& buf = doc.unescaped_;
        size_t from = buf.size();
        const char* q = start;
        // unicodeEscape() reads through p, so p is borrowed for the decoding and put back at the
        // end. On failure it stays at the bad escape, which gives the error its position.
        const char* resume = p;
        while (q < stop) {
            if (*q != '\\') {
                buf += *q++;
                continue;
            }
            ++q;
            if (q >= stop) {
                p = q;
                return fail("invalid escape");
            }
            char e = *q++;
            if (e == 'u') {
                p = q;
                if (!unicodeEscape(buf)) return false;
                q = p;
            } else if (char c = simpleEscape(e)) {
                buf += c;
            } else {
                p = q - 1;
                return fail("invalid escape");
            }
        }
        p = resume;
        *out = std::string_view(buf.data() + from, buf.size() - from);
        return true;
    }

    // The character a one-letter escape stands for; 0 when `e` is none.
    static char simpleEscape(char e) {
        switch (e) {
            case '"':
            case '\\':
            case '/':
                return e;
            case 'b':
                return '\b';
            case 'f':
                return '\f';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            default:
                return 0;
        }
    }

    // The four hex digits of a \u escape at p (and the low half that must follow
    // a high surrogate), appended to `out` as UTF-8.
    bool unicodeEscape(std::string& out) {
        uint32_t cp = 0;
        // The bound used is the end of the whole text, yet reading cannot run past the string: its
        // closing quote is neither a hex digit nor a backslash.
        if (!hex4(&cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return fail("invalid escape");
            p += 2;
            if (!hex4(&low) || low < 0xDC00 || low > 0xDFFF) return fail("invalid escape");
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return fail("invalid escape");
        }
        // An escape is the only way a NUL could get in, as scanString() refuses raw control
        // characters.
        if (cp == 0) return fail("NUL in string");
        putUtf8(out, cp);
        return true;
    }

    // Reads one value into the slot `at`, which must exist already. `depth` counts the containers
    // around it.
    bool value(uint32_t at, int depth) {
        skipSpace();
        if (p >= end) return fail("unexpected end of text");
        switch (*p) {
            case '{':
                return object(at, depth + 1);
            case '[':
                return array(at, depth + 1);
            case '"': {
                std::string_view s;
                if (!string(&s)) return false;
                doc.values_[at].type = JsonValue::Type::String;
                doc.values_[at].text = s;
                return true;
            }
            case 't':
                return literal("true", JsonValue::Type::True, at);
            case 'f':
                return literal("false", JsonValue::Type::False, at);
            case 'n':
                return literal("null", JsonValue::Type::Null, at);
            // Any other character goes to number(), so a stray letter is reported as an invalid
            // number.
            default:
                return number(at);
        }
    }

    uint32_t newValue() {
        doc.values_.emplace_back();
        return uint32_t(doc.values_.size() - 1);
    }

    bool array(uint32_t at, int depth) {
        // Bounds the recursion, and with it the stack used by deeply nested input.
        if (depth > kMaxDepth) return fail("nested too deeply");
        ++p;
        size_t mark = itemStack.size();
        skipSpace();
        if (p < end && *p == ']') {
            ++p;
        } else {
            while (true) {
                // After a comma a value must follow, so "[1,]" fails when number() meets the
                // bracket.
                uint32_t v = newValue();
                if (!value(v, depth)) return false;
                itemStack.push_back(v);
                skipSpace();
                if (p < end && *p == ',') {
                    ++p;
                    continue;
                }
                if (p < end && *p == ']') {
                    ++p;
                    break;
                }
                return fail("expected ',' or ']'");
            }
        }
        // Taken only now, since parsing the children may have moved values_.
        JsonValue& a = doc.values_[at];
        a.type = JsonValue::Type::Array;
        // Indices are copied out once all children are done, which keeps each array's run
        // unbroken. For [1,[2,3]] the inner array adds 3, 4 first, then the outer adds 1, 2, so
        // items_ is 3, 4, 1, 2 and the outer array has first = 2, count = 2.
        a.first = uint32_t(doc.items_.size());
        a.count = uint32_t(itemStack.size() - mark);
        doc.items_.insert(doc.items_.end(), itemStack.begin() + long(mark), itemStack.end());
        itemStack.resize(mark);
        return true;
    }

    bool object(uint32_t at, int depth) {
        if (depth > kMaxDepth) return fail("nested too deeply");
        ++p;
        size_t mark = memberStack.size();
        skipSpace();
        if (p < end && *p == '}') {
            ++p;
        } else {
            while (true) {
                skipSpace();
                // This also refuses a trailing comma, as in {"a":1,}.
                if (p >= end || *p != '"') return fail("expected a key");
                std::string_view key;
                if (!string(&key)) return false;
                skipSpace();
                if (p >= end || *p != ':') return fail("expected ':'");
                ++p;
                uint32_t v = newValue();
                if (!value(v, depth)) return false;
                // Duplicate keys are all kept; get() decides which one counts.
                memberStack.push_back({key, v});
                skipSpace();
                if (p < end && *p == ',') {
                    ++p;
                    continue;
                }
                if (p < end && *p == '}') {
                    ++p;
                    break;
                }
                return fail("expected ',' or '}'");
            }
        }
        JsonValue& o = doc.values_[at];
        o.type = JsonValue::Type::Object;
        o.first = uint32_t(doc.members_.size());
        o.count = uint32_t(memberStack.size() - mark);
        doc.members_.insert(doc.members_.end(), memberStack.begin() + long(mark),
                            memberStack.end());
        memberStack.resize(mark);
        return true;
    }
};

bool JsonDocument::parse(std::string_view text, std::string* error) {
    values_.clear();
    items_.clear();
    members_.clear();
    unescaped_.clear();
    // Must come before any string is read: unescape() hands out views into this buffer.
    unescaped_.reserve(text.size());
    // Only a guess at the number of values; the vector may still grow.
    values_.reserve(text.size() / 8 + 1);
    Parser parser(*this, text);
    parser.newValue();
    bool ok = parser.value(0, 0);
    if (ok) {
        parser.skipSpace();
        if (parser.p != parser.end) ok = parser.fail("text after the end of the value");
    }
    if (ok) return true;
    int line = 1;
    for (const char* c = parser.begin; c < parser.failAt && c < parser.end; ++c) line += *c == '\n';
    if (error) *error = "line " + std::to_string(line) + ": " + parser.failure;
    // Drops the half-built tree, so no values are left after a failure.
    values_.clear();
    return false;
}

const JsonValue* JsonDocument::get(const JsonValue* object, std::string_view key) const {
    if (!object || !object->isObject()) return nullptr;
    // Searches from the back, so the last of several equal keys wins: {"a":1,"a":2} answers 2. The
    // cost grows with the member count.
    for (uint32_t i = object->count; i-- > 0;) {
        const auto& m = members_[object->first + i];
        if (m.first == key) return &values_[m.second];
    }
    return nullptr;
}

// Null and non-arrays count as empty, so the result of a failed get() can be passed in directly.
size_t JsonDocument::size(const JsonValue* array) const {
    return array && array->isArray() ? array->count : 0;
}

const JsonValue* JsonDocument::at(const JsonValue* array, size_t i) const {
    if (!array || !array->isArray() || i >= array->count) return nullptr;
    return &values_[items_[array->first + i]];
}

}  // namespace engine
