// The native end of the JSON message bridge: the selector registry, the
// conversion between JSON and engine values, and the dispatch of incoming
// messages. Everything runs on the game's main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/base/value.h"
#include "engine/context.h"
#include "game/bridge/ndk_callback_node.h"

typedef struct json_t json_t;

class NDKHelper {
public:
    // Registry of selectors, in registration order except where a removal
    // moved the last entry into a freed slot. Duplicate names are allowed;
    // dispatch takes the first match.
    static std::vector<NDKCallbackNode> selectorList;

    static void AddSelector(const std::string& groupName, const std::string& name,
                            SEL_CallFuncND selector, engine::Node* target);
    // Type-checked form: the selector is a member of the target's own class.
    template <class T>
    static void AddSelector(const std::string& groupName, const std::string& name,
                            void (T::*selector)(engine::Node*, engine::ValueDictionary*),
                            T* target) {
        AddSelector(groupName, name, ndkSelector(selector), static_cast<engine::Node*>(target));
    }
    // Moves the last entry into slot `index` and drops the last slot.
    static void RemoveAtIndex(size_t index);
    static void RemoveSelectorsInGroup(const std::string& groupName);

    // Engine value -> new JSON value (null for none and for unsupported kinds).
    static json_t* GetJsonFromObject(engine::Value* object);
    // JSON value -> engine value (null for none and null). Numbers and
    // booleans arrive as strings.
    static engine::Ref<engine::Value> GetObjectFromJson(json_t* json);

    // A matched message whose parameters carry "bundleid" is the banner height
    // the Java part reports: the bridge reads it (digits after blanks and a
    // sign, clamped to the int range; 0 without digits) and hands it to this
    // handler, with the engine the registry serves, instead of running the selector.
    using BannerHeightHandler = void (*)(engine::Context& ctx, int height);
    static void setBannerHeightHandler(BannerHeightHandler handler);

    // Dispatches one incoming message (either value may be null).
    static void HandleMessage(json_t* name, json_t* params);
};

// Values nested deeper than this are refused rather than converted.
inline constexpr int kMaxBridgeDepth = 64;

// The text handler behind the JNI entry point and the host's `bridge` script
// command: reports the `bridge_in` event, parses (parse error line on standard
// error), and dispatches through NDKHelper::HandleMessage.
void handleNativeCallText(const std::string& text);

// Java strings are UTF-16 and may hold unpaired surrogates; the parser wants
// standard UTF-8 (not the JVM's modified form), so the entry point converts
// with this. Unpaired halves become U+FFFD; NUL stays a NUL byte.
std::string utf16ToUtf8(const char16_t* text, size_t length);

// Empties the selector registry (registered as a runtime teardown hook).
void clearAll();
