/*
 * Turns JSON text from the Java part into calls on engine nodes. handleNativeCallText parses and
 * depth-checks the text, then HandleMessage finds the name in selectorList, converts the
 * parameters and queues an action on the target that runs the selector. A message carrying a
 * banner height leaves that path for bannerHeightHandler. selectorList and registryContext are
 * shared without locks, so calls must stay on one thread; AddSelector ties them to an engine, and
 * clearAll empties both when that engine tears down.
 */
#include "game/bridge/ndk_helper.h"

#include <jansson.h>

#include <cctype>
#include <climits>
#include <cstdio>

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/context_services.h"
#include "engine/scene/node.h"
#include "game/bridge/send_message.h"

std::vector<NDKCallbackNode> NDKHelper::selectorList;

namespace {

constexpr const char* kMethodNameKey = "calling_method_name";
constexpr const char* kMethodParamsKey = "calling_method_params";
constexpr const char* kBannerHeightKey = "bundleid";
constexpr const char* kLogTooDeep = "bridge message refused: nested deeper than %d";

// The registry takes the engine of the first selector's target and is emptied
// when that engine tears down; a registry emptied that way binds anew.
engine::Weak<engine::Context> registryContext;

// While registryContext is alive no second hook is added; clearAll resets it, so the next target
// can bind a new engine. A null target or one without a context binds nothing, yet AddSelector
// still stores its entry.
void hookTeardown(engine::Node* target) {
    if (registryContext.alive() || !target) return;
    engine::Context* ctx = target->context();
    if (!ctx) return;
    registryContext = engine::Weak<engine::Context>(ctx);
    ctx->addTeardownHook(clearAll);
}

// Leading blanks, an optional sign, then decimal digits; no digits gives 0.
// Values beyond the int range are clamped instead of overflowing.
int parseBannerHeight(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        // Capping at INT_MAX + 1 after each digit keeps long input from overflowing the long long,
        // yet leaves room for INT_MIN: "-2147483648" reaches 2147483648 and negates exactly, while
        // "99999999999" is cut to 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

// Depth of a JSON value (a scalar is 1). Stops counting past `limit`.
int jsonDepth(json_t* v, int limit) {
    // The limit falls by one per level, so it bounds the recursion as well as the count. With a
    // limit of 65, nesting of 64 returns 64, 65 returns 65, and anything deeper returns 66.
    if (limit <= 0) return 1;
    int deepest = 0;
    if (json_is_object(v)) {
        const char* key;
        json_t* member;
        json_object_foreach(v, key, member) {
            int d = jsonDepth(member, limit - 1);
            if (d > deepest) deepest = d;
            if (deepest >= limit) break;
        }
    } else if (json_is_array(v)) {
        size_t i;
        json_t* item;
        json_array_foreach(v, i, item) {
            int d = jsonDepth(item, limit - 1);
            if (d > deepest) deepest = d;
            if (deepest >= limit) break;
        }
    }
    return deepest + 1;
}

// Returns a new reference that the caller must release. Whatever converts to null is left out of
// its container, so an array can come out shorter than its source.
json_t* toJson(engine::Value* object, int depth) {
    using Kind = engine::Value::Kind;
    if (!object || depth > kMaxBridgeDepth) return nullptr;
    switch (object->kind()) {
        case Kind::Dictionary: {
            json_t* out = json_object();
            for (const auto& [key, value] :
                 static_cast<engine::ValueDictionary*>(object)->items()) {
                // The "_new" calls of jansson take over the reference to the added value, so no
                // json_decref follows.
                if (json_t* v = toJson(value.get(), depth + 1))
                    json_object_setn_new(out, key.data(), key.size(), v);
            }
            return out;
        }
        case Kind::Array: {
            json_t* out = json_array();
            for (const auto& value : static_cast<engine::ValueArray*>(object)->items()) {
                if (json_t* v = toJson(value.get(), depth + 1)) json_array_append_new(out, v);
            }
            return out;
        }
        case Kind::String: {
            const std::string& text = static_cast<engine::ValueString*>(object)->text();
            return json_stringn(text.data(), text.size());  // null for invalid UTF-8: dropped
        }
        default:
            return nullptr;
    }
}

// Nulls are dropped, not stored: [1, null, 2] becomes the two strings "1" and "2", and later
// indexes shift. The depth check covers callers of GetObjectFromJson, who do not pass the check in
// handleNativeCallText.
engine::Ref<engine::Value> fromJson(json_t* json, int depth) {
    if (!json || depth > kMaxBridgeDepth) return nullptr;
    switch (json_typeof(json)) {
        case JSON_OBJECT: {
            auto dict = engine::make<engine::ValueDictionary>();
            const char* key;
            size_t keyLength;
            json_t* member;
            json_object_keylen_foreach(json, key, keyLength, member) {
                if (auto v = fromJson(member, depth + 1)) dict->set(std::string(key, keyLength), v);
            }
            return dict;
        }
        case JSON_ARRAY: {
            auto array = engine::make<engine::ValueArray>();
            size_t i;
            json_t* item;
            json_array_foreach(json, i, item) {
                if (auto v = fromJson(item, depth + 1)) array->append(v);
            }
            return array;
        }
        case JSON_STRING:
            return engine::make<engine::ValueString>(
                std::string(json_string_value(json), json_string_length(json)));
        case JSON_INTEGER: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%" JSON_INTEGER_FORMAT, json_integer_value(json));
            return engine::make<engine::ValueString>(buf);
        }
        case JSON_REAL: {
            // Six significant digits, as a default-formatted stream writes a double.
            char buf[64];
            // 3.0 arrives as "3" and 1234567.0 as "1.23457e+06", so digits past the sixth are
            // lost.
            std::snprintf(buf, sizeof buf, "%g", json_real_value(json));
            return engine::make<engine::ValueString>(buf);
        }
        case JSON_TRUE:
            return engine::make<engine::ValueString>("1");
        case JSON_FALSE:
            return engine::make<engine::ValueString>("0");
        case JSON_NULL:
        default:
            return nullptr;
    }
}

NDKHelper::BannerHeightHandler bannerHeightHandler = nullptr;

// Hands the banner height the Java part reported to the game's handler.
void applyBannerHeight(json_t* value) {
    // Without a live engine or a handler the height is dropped silently.
    engine::Context* engine = registryContext.get();
    if (!engine || !bannerHeightHandler) return;
    const char* text = json_is_string(value) ? json_string_value(value) : "";
    bannerHeightHandler(*engine, parseBannerHeight(text));
}

}  // namespace

void NDKHelper::setBannerHeightHandler(BannerHeightHandler handler) {
    bannerHeightHandler = handler;
}

void NDKHelper::AddSelector(const std::string& groupName, const std::string& name,
                            SEL_CallFuncND selector, engine::Node* target) {
    hookTeardown(target);
    selectorList.emplace_back(groupName, name, selector, target);
}

void NDKHelper::RemoveAtIndex(size_t index) {
    if (index >= selectorList.size()) return;
    // The test avoids assigning the last entry to itself. Removing index 0 from [A, B, C] gives
    // [C, B]: no entries are shifted, but the order in which dispatch searches changes.
    if (index != selectorList.size() - 1) selectorList[index] = selectorList.back();
    selectorList.pop_back();
}

void NDKHelper::RemoveSelectorsInGroup(const std::string& groupName) {
    // Walk backwards so an entry moved into a freed slot has been looked at already.
    for (size_t i = selectorList.size(); i-- > 0;) {
        if (selectorList[i].getGroup() == groupName) RemoveAtIndex(i);
    }
}

json_t* NDKHelper::GetJsonFromObject(engine::Value* object) {
    return toJson(object, 1);
}

engine::Ref<engine::Value> NDKHelper::GetObjectFromJson(json_t* json) {
    return fromJson(json, 1);
}

void NDKHelper::HandleMessage(json_t* name, json_t* params) {
    if (!json_is_string(name)) return;
    std::string methodName(json_string_value(name), json_string_length(name));

    // Points into selectorList, so it is good only until the registry changes; the selector and
    // target are read from it before any action is queued.
    const NDKCallbackNode* entry = nullptr;
    for (const auto& e : selectorList) {
        if (e.getName() == methodName) {
            entry = &e;
            break;
        }
    }
    if (!entry) return;

    // Tested after the lookup, so a height sent under an unregistered name is ignored. Once the
    // key is present the selector is not run, even if no handler is set.
    if (json_is_object(params)) {
        if (json_t* height = json_object_get(params, kBannerHeightKey)) {
            applyBannerHeight(height);
            return;
        }
    }

    // Copy what the deferred call needs: the registry may change before it runs.
    SEL_CallFuncND selector = entry->getSelector();
    engine::Node* target = entry->getTarget();
    if (!target || !selector) return;  // the target is gone: its selector is not run

    engine::Ref<engine::Value> converted = GetObjectFromJson(params);
    // Held weakly so the queued call does not keep the node alive, and checked again when it runs
    // because the node may be destroyed in between. The captured `converted` keeps the dictionary
    // alive until the selector returns.
    engine::Weak<engine::Node> weakTarget(target);
    target->runAction(engine::act::call([weakTarget, selector, converted]() {
        engine::Node* t = weakTarget.get();
        if (!t) return;
        auto* dict = converted && converted->kind() == engine::Value::Kind::Dictionary
                         ? static_cast<engine::ValueDictionary*>(converted.get())
                         : nullptr;
        (static_cast<engine::Object*>(t)->*selector)(t, dict);
    }));
}

void handleNativeCallText(const std::string& text) {
    // Reported before parsing, so malformed text reaches the trace too.
    engine::trace::report("bridge_in", {{"json", text}});

    json_error_t error;
    // With flags 0 jansson accepts only an object or an array at the top level; a bare string or
    // number ends in the error branch.
    json_t* root = json_loadb(text.data(), text.size(), 0, &error);
    if (!root) {
        std::fprintf(stderr, "error: on line %d: %s\n", error.line, error.text);
        return;
    }
    // Refuses the message as a whole. fromJson alone would drop just the parts that are too deep,
    // and the selector would run with incomplete parameters.
    if (jsonDepth(root, kMaxBridgeDepth + 1) > kMaxBridgeDepth) {
        engine::logLine(kLogTooDeep, kMaxBridgeDepth);
        json_decref(root);
        return;
    }
    // Non-object text has neither member: the message is ignored.
    json_t* name = json_is_object(root) ? json_object_get(root, kMethodNameKey) : nullptr;
    json_t* params = json_is_object(root) ? json_object_get(root, kMethodParamsKey) : nullptr;
    NDKHelper::HandleMessage(name, params);
    // `name` and `params` are borrowed from `root`, so it is released only after the dispatch. The
    // queued call holds converted engine values and needs no JSON.
    json_decref(root);
}

namespace {
// Expects a code point that is not a surrogate; utf16ToUtf8 ensures this by putting U+FFFD in its
// place. The lead byte tells the length and each later byte carries six bits: U+00E9 gives C3 A9.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string utf16ToUtf8(const char16_t* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = s[i];
        // `i + 1 < n` is tested before s[i + 1] is read, so a high half at the very end stays
        // inside the buffer and falls through to the replacement.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Each half supplies ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra ++i skips the low half just used.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

void clearAll() {
    NDKHelper::selectorList.clear();
    registryContext.reset();
}
