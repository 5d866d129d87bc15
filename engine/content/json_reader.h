// A small read-only JSON reader for scene files. Scene files are the largest
// JSON the game reads while a screen is being built, so they get a parser that
// makes no allocation per value: every value lives in one flat table and
// strings point into the text (or into one buffer when they hold escapes).
// Strict RFC 8259 JSON: valid UTF-8 only, no NaN or infinities, numbers that
// do not fit a double are errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct JsonValue {
    enum class Type : uint8_t { Null, False, True, Number, String, Array, Object };
    Type type = Type::Null;
    double number = 0;
    std::string_view text;          // strings
    uint32_t first = 0, count = 0;  // arrays and objects: their range of items / members

    bool isNumber() const { return type == Type::Number; }
    bool isString() const { return type == Type::String; }
    bool isBool() const { return type == Type::True || type == Type::False; }
    bool isTrue() const { return type == Type::True; }
    bool isArray() const { return type == Type::Array; }
    bool isObject() const { return type == Type::Object; }
};

class JsonDocument {
public:
    // Containers nested deeper than this are an error (keeps the recursion bounded).
    static constexpr int kMaxDepth = 1024;

    // Parses `text`, which must outlive the document. On failure `error` says
    // where ("line N: ...") and root() is null.
    bool parse(std::string_view text, std::string* error);
    const JsonValue* root() const { return values_.empty() ? nullptr : &values_[0]; }

    // Member of an object (the last one when a key repeats); null when absent
    // or when `object` is not an object.
    const JsonValue* get(const JsonValue* object, std::string_view key) const;
    // Number of elements of an array, 0 for anything else.
    size_t size(const JsonValue* array) const;
    const JsonValue* at(const JsonValue* array, size_t i) const;

private:
    struct Parser;
    std::vector<JsonValue> values_;
    std::vector<uint32_t> items_;                                 // array elements
    std::vector<std::pair<std::string_view, uint32_t>> members_;  // object members
    std::string unescaped_;                                       // strings with escapes, decoded
};

}  // namespace engine
