/*
 * Checks the conversions between Jansson's JSON trees and the engine's Value trees, and from
 * UTF-16 to UTF-8. The helpers dump and show turn a whole tree into one string, so a case compares
 * in a single step. The two directions do not mirror each other: JSON numbers and booleans arrive
 * as strings, while engine numbers and booleans are left out of the JSON.
 */
#include <jansson.h>

#include <string>

#include "engine/base/value.h"
#include "tests/unit/bridge_test_support.h"

namespace {

using engine::make;
using engine::Ref;
using engine::Value;
using engine::ValueArray;
using engine::ValueDictionary;
using engine::ValueString;

// Takes over the reference to j and releases it, so a fresh GetJsonFromObject result can be passed
// straight in. Sorted keys make the text independent of insertion order, and JSON_ENCODE_ANY
// admits a root that is neither object nor array.
std::string dump(json_t* j) {
    if (!j) return "<none>";
    char* text = json_dumps(j, JSON_COMPACT | JSON_ENSURE_ASCII | JSON_ENCODE_ANY | JSON_SORT_KEYS);
    std::string out = text;
    free(text);
    json_decref(j);
    return out;
}

// Engine value -> compact text of its own, to compare trees.
std::string show(Value* v) {
    if (!v) return "<none>";
    switch (v->kind()) {
        case Value::Kind::String:
            return "'" + static_cast<ValueString*>(v)->text() + "'";
        // Each item is followed by a comma, the last one too, so two items read as ['1','x',].
        case Value::Kind::Array: {
            std::string s = "[";
            for (auto& i : static_cast<ValueArray*>(v)->items()) s += show(i) + ",";
            return s + "]";
        }
        case Value::Kind::Dictionary: {
            std::string s = "{";
            for (auto& [k, i] : static_cast<ValueDictionary*>(v)->items())
                s += k + ":" + show(i) + ",";
            return s + "}";
        }
        default:
            return "<other>";
    }
}

TEST(BridgeConversion, JsonToEngineValues) {
    // Scalars become text. Reals keep six significant digits, integers keep all of theirs, and
    // null gives no value, so it vanishes from arrays and dictionaries instead of leaving a gap.
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"("text")", "'text'"},
        {"42", "'42'"},
        {"-7", "'-7'"},
        {"9223372036854775807", "'9223372036854775807'"},
        {"0.5", "'0.5'"},
        {"3.14159265", "'3.14159'"},
        {"1e20", "'1e+20'"},
        {"3.0", "'3'"},
        {"true", "'1'"},
        {"false", "'0'"},
        {"null", "<none>"},
        {R"({"a":1,"b":null,"c":[true,null,"x"]})", "{a:'1',c:['1','x',],}"},
        {"[]", "[]"},
        {R"({"":"empty key"})", "{:'empty key',}"},
    };
    for (const auto& c : cases) {
        // Without JSON_DECODE_ANY Jansson may refuse the bare scalars among the cases.
        json_t* j = json_loads(c.json, JSON_DECODE_ANY, nullptr);
        ASSERT_NE(j, nullptr) << c.json;
        Ref<Value> v = NDKHelper::GetObjectFromJson(j);
        EXPECT_EQ(show(v), c.expected) << c.json;
        json_decref(j);
    }
    EXPECT_EQ(NDKHelper::GetObjectFromJson(nullptr), nullptr);
}

TEST(BridgeConversion, EngineValuesToJson) {
    auto inner = make<ValueArray>();
    inner->append(make<ValueString>("x"));
    inner->append(make<engine::ValueNumber>(3));      // numbers are dropped
    inner->append(make<engine::ValueBoolean>(true));  // so are booleans
    auto dict = make<ValueDictionary>();
    dict->set("list", inner);
    dict->set("n", make<engine::ValueNumber>(1));
    dict->set("s", make<ValueString>("caf\xC3\xA9"));
    dict->set("bad", make<ValueString>("\xFF\xFE"));  // not UTF-8: dropped, not sent broken

    EXPECT_EQ(dump(NDKHelper::GetJsonFromObject(dict)), R"({"list":["x"],"s":"caf\u00E9"})");
    EXPECT_EQ(dump(NDKHelper::GetJsonFromObject(nullptr)), "<none>");
    // A root of an unsupported kind gives no tree at all, not a JSON null.
    auto number = make<engine::ValueNumber>(2);
    EXPECT_EQ(dump(NDKHelper::GetJsonFromObject(number)), "<none>");
}

// Nesting past the limit is cut off instead of recursing without bound.
TEST(BridgeConversion, DepthIsBounded) {
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "[";
    deep += "\"core\"";
    for (int i = 0; i < 1000; ++i) deep += "]";
    json_t* j = json_loads(deep.c_str(), 0, nullptr);
    ASSERT_NE(j, nullptr);
    Ref<Value> v = NDKHelper::GetObjectFromJson(j);
    json_decref(j);
    int depth = 0;
    // Walks down the first items and counts the arrays that were kept. The JSON is already
    // released here, so the engine tree has to stand on its own.
    for (Value* p = v; p && p->kind() == Value::Kind::Array; ++depth) {
        auto& items = static_cast<ValueArray*>(p)->items();
        p = items.empty() ? nullptr : items[0].get();
    }
    EXPECT_EQ(depth, kMaxBridgeDepth);

    Ref<ValueArray> top = make<ValueArray>();
    ValueArray* at = top;
    // The bare pointer stays valid after next goes out of scope because the parent array holds a
    // reference to the new one.
    for (int i = 0; i < 1000; ++i) {
        auto next = make<ValueArray>();
        at->append(next);
        at = next;
    }
    EXPECT_NE(dump(NDKHelper::GetJsonFromObject(top)), "<none>");
}

TEST(BridgeConversion, Utf16ToUtf8) {
    // U+1F600 is a pair of UTF-16 units and becomes four bytes. A half without its partner becomes
    // U+FFFD, and the text after it is kept. The length is passed along, so an embedded NUL does
    // not end the text.
    struct Case {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"plain", "plain"},
        {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"},  // lone high half
        {std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},          // lone low half
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(utf16ToUtf8(c.in.data(), c.in.size()), c.out);
}

}  // namespace
