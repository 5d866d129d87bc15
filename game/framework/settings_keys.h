// Every settings-store key the game uses, each declared once with the type of
// its value and the value a read gets when the store holds none. Reads name
// the key (keys::read); writes name it too, through the store's setters.
#pragma once

#include <string>

#include "engine/services/settings.h"

namespace keys {

template <class T>
struct Key {
    const char* name;
    T fallback;
    // A key stands for its name wherever a name is asked for (the store's setters).
    constexpr operator const char*() const { return name; }
    operator std::string() const { return name; }
};
using Flag = Key<bool>;
using Number = Key<int>;
using Text = Key<const char*>;

// The shared marker for a missing rule text or picture path.
inline constexpr const char* kNull = "NULL";

inline constexpr Flag kTouchState{"touchState", true};
inline constexpr Flag kSoundState{"soundState", false};
inline constexpr Flag kEffectState{"effectState", false};
inline constexpr Flag kFirstStart{"firstStart", false};
inline constexpr Flag kIsAdLoaded{"isAdLoaded", false};
inline constexpr Flag kScaleY{"scaleY", false};
inline constexpr Number kAdData{"adData", 0};
inline constexpr Flag kBannerAllowed{"bannerAllowed", false};
inline constexpr Number kUseCase{"useCase", 2};
inline constexpr Number kLoad{"load", 5};
inline constexpr Number kShow{"show", 1};
inline constexpr Flag kIsOnLoading{"isOnLoading", false};
inline constexpr Flag kIsOnMain{"isOnMain", false};
inline constexpr Flag kIsAdShowing{"isAdShowing", false};
inline constexpr Number kHandPointerPosition{"HandPointerPosition", 0};
inline constexpr Text kRulesMetaResponce{"rulesMetaResponce", kNull};
inline constexpr Text kRulesExitMetaResponce{"rulesExitMetaResponce", kNull};
// The one reader with a fallback of its own: the promotion panel reads the
// exit rules with an empty text where every other reader gets the marker.
inline constexpr Text kRulesExitMetaResponceInPanel{"rulesExitMetaResponce", ""};
inline constexpr Text kNewImagePath{"newImagePath", kNull};
inline constexpr Text kAdImagePath{"adImagePath", kNull};
inline constexpr Text kExitImagePath{"exitImagePath", kNull};
inline constexpr Flag kDownloadThumbImageComplete{"downloadThumbImageComplete", false};
inline constexpr Flag kDownloadAdImageComplete{"downloadAdImageComplete", false};
inline constexpr Flag kDownloadExitImageComplete{"downloadExitImageComplete", false};
inline constexpr Flag kLaodingImages{"laodingImages", false};
// Store links and the privacy page open only after the grown-ups' check
// (ParentalGate). Off by default; a store build turns it on with the build
// option MP_PARENTAL_GATE, and a QA script can set the key.
#if defined(MP_PARENTAL_GATE) && MP_PARENTAL_GATE
inline constexpr Flag kParentalGate{"parentalGate", true};
#else
inline constexpr Flag kParentalGate{"parentalGate", false};
#endif

// The value of `key` in `store`, or the key's fallback when the store has none.
inline bool read(const engine::Settings& store, Flag key) {
    return store.getBool(key.name, key.fallback);
}
inline int read(const engine::Settings& store, Number key) {
    return store.getInt(key.name, key.fallback);
}
inline std::string read(const engine::Settings& store, Text key) {
    return store.getString(key.name, key.fallback);
}

}  // namespace keys
