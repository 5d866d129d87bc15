// The scene files' JSON reader: strict JSON in, exact values out.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/json_reader.h"

using engine::JsonDocument;
using engine::JsonValue;

TEST(JsonReader, ReadsValuesStringsAndEscapes) {
    JsonDocument doc;
    std::string error;
    const std::string text =
        R"( {"a": [1, -2.5e2, 0, true, false, null, {}, []], "s": "x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00",
             "plain": "caf)"
        "\xc3\xa9"
        R"(", "k": 1, "k": 2, "o": {"in": "side"}} )";
    ASSERT_TRUE(doc.parse(text, &error)) << error;
    const JsonValue* root = doc.root();
    const JsonValue* a = doc.get(root, "a");
    ASSERT_EQ(doc.size(a), 8u);
    EXPECT_EQ(doc.at(a, 0)->number, 1);
    EXPECT_EQ(doc.at(a, 1)->number, -250);
    EXPECT_TRUE(doc.at(a, 3)->isTrue());
    EXPECT_EQ(doc.at(a, 4)->type, JsonValue::Type::False);
    EXPECT_EQ(doc.at(a, 5)->type, JsonValue::Type::Null);
    EXPECT_TRUE(doc.at(a, 6)->isObject());
    EXPECT_EQ(doc.size(doc.at(a, 7)), 0u);
    EXPECT_EQ(doc.at(a, 8), nullptr);
    EXPECT_EQ(doc.get(root, "s")->text, "x\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(doc.get(root, "plain")->text, "caf\xc3\xa9");
    EXPECT_EQ(doc.get(root, "k")->number, 2);  // the last of a repeated key
    EXPECT_EQ(doc.get(doc.get(root, "o"), "in")->text, "side");
    EXPECT_EQ(doc.get(root, "none"), nullptr);
    EXPECT_EQ(doc.get(a, "x"), nullptr);  // not an object
}

TEST(JsonReader, RefusesWhatIsNotStrictJson) {
    // After the structure, number and word cases come the strings: lone surrogates, an escaped
    // NUL, a raw newline, then bytes that are not UTF-8 (a cut sequence, an overlong form, an
    // encoded surrogate, values past U+10FFFF).
    const char* const bad[] = {
        "",
        "   ",
        "{",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a: 1}",
        "[01]",
        "[1.]",
        "[.5]",
        "[-]",
        "[1e]",
        "[+1]",
        "[NaN]",
        "[Infinity]",
        "[1e400]",
        "[tru]",
        "[nul]",
        "{} x",
        "[\"\\x\"]",
        "[\"\\u12\"]",
        "[\"\\ud800\"]",
        "[\"\\udc00\"]",
        "[\"\\u0000\"]",
        "[\"a\nb\"]",
        "[\"unterminated]",
        "[\"\xc3\"]",
        "[\"\xc0\xaf\"]",
        "[\"\xed\xa0\x80\"]",
        "[\"\xf5\x80\x80\x80\"]",
        "[\"\xff\"]",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        JsonDocument doc;
        std::string error;
        EXPECT_FALSE(doc.parse(text, &error));
        EXPECT_EQ(doc.root(), nullptr);
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
    // Values may be embedded NULs nowhere, but text with a NUL byte is simply invalid.
    JsonDocument doc;
    std::string error;
    // The length 4 keeps the NUL in the string; built from the bare literal, it would end at
    // `[1]`, which is valid.
    EXPECT_FALSE(doc.parse(std::string("[1]\0", 4), &error));
}

TEST(JsonReader, NamesTheLineAndBoundsTheNesting) {
    JsonDocument doc;
    std::string error;
    EXPECT_FALSE(doc.parse("{\n\"a\": 1,\n\"b\": ]\n}", &error));
    EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;

    std::string deep(JsonDocument::kMaxDepth, '[');
    deep += std::string(JsonDocument::kMaxDepth, ']');
    EXPECT_TRUE(doc.parse(deep, &error)) << error;
    // These brackets are also unclosed, so the check of the message proves that depth was the
    // reason for refusal.
    std::string deeper(100000, '[');
    EXPECT_FALSE(doc.parse(deeper, &error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos);
}
