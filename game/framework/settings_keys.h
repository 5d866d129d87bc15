// Every settings-store key the game uses, with the read defaults.
#pragma once

namespace keys {
inline constexpr const char* kTouchState = "touchState";
inline constexpr const char* kSoundState = "soundState";
inline constexpr const char* kEffectState = "effectState";
inline constexpr const char* kFirstStart = "firstStart";
inline constexpr const char* kIsAdLoaded = "isAdLoaded";
inline constexpr const char* kScaleY = "scaleY";
inline constexpr const char* kAdData = "adData";
inline constexpr const char* kBannerAllowed = "bannerAllowed";
inline constexpr const char* kUseCase = "useCase";
inline constexpr const char* kLoad = "load";
inline constexpr const char* kShow = "show";
inline constexpr const char* kIsOnLoading = "isOnLoading";
inline constexpr const char* kIsOnMain = "isOnMain";
inline constexpr const char* kIsAdShowing = "isAdShowing";
inline constexpr const char* kHandPointerPosition = "HandPointerPosition";
inline constexpr const char* kRulesMetaResponce = "rulesMetaResponce";
inline constexpr const char* kRulesExitMetaResponce = "rulesExitMetaResponce";
inline constexpr const char* kNewImagePath = "newImagePath";
inline constexpr const char* kAdImagePath = "adImagePath";
inline constexpr const char* kExitImagePath = "exitImagePath";
inline constexpr const char* kDownloadThumbImageComplete = "downloadThumbImageComplete";
inline constexpr const char* kDownloadAdImageComplete = "downloadAdImageComplete";
inline constexpr const char* kDownloadExitImageComplete = "downloadExitImageComplete";
inline constexpr const char* kLaodingImages = "laodingImages";
// Store links and the privacy page open only after the grown-ups' check
// (ParentalGate). Off by default; a store build turns it on with the build
// option MP_PARENTAL_GATE, and a QA script can set the key.
inline constexpr const char* kParentalGate = "parentalGate";

// The shared marker for a missing rule text or picture path.
inline constexpr const char* kNull = "NULL";

// Read defaults.
inline constexpr bool kTouchStateDefault = true;
inline constexpr bool kSoundStateDefault = false;
inline constexpr bool kEffectStateDefault = false;
inline constexpr bool kScaleYDefault = false;
inline constexpr int kAdDataDefault = 0;
inline constexpr bool kBannerAllowedDefault = false;
inline constexpr int kUseCaseDefault = 2;
inline constexpr int kLoadDefault = 5;
inline constexpr int kShowDefault = 1;
inline constexpr int kHandPointerPositionDefault = 0;
#if defined(MP_PARENTAL_GATE) && MP_PARENTAL_GATE
inline constexpr bool kParentalGateDefault = true;
#else
inline constexpr bool kParentalGateDefault = false;
#endif
}  // namespace keys
