// Desktop stand-ins for the app's Java part.
#pragma once

#include <memory>

#include "game/bridge/java_side.h"

// Answers as the real app would: "loadAdMobBanner" -> after bannerDelay s the
// banner height answer; "loadAdMobInterstitial" -> after interstitialDelay s
// "onCloseReturn"; "savePhoto" copies the photo file into <writable>/gallery/;
// "showAd" / "hideAd" switch the simulated banner.
std::unique_ptr<JavaSide> makeSimulatedJavaSide(int bannerHeight, double bannerDelay,
                                                double interstitialDelay);
// Outgoing messages are only journaled (as every message is); a script answers.
std::unique_ptr<JavaSide> makeJournalOnlyJavaSide();

// Whether the simulated banner is shown (the window draws it as a band at the top).
bool simulatedBannerShown();
// Banner height the simulation reports, in screen pixels (0 when none installed).
int simulatedBannerHeight();
