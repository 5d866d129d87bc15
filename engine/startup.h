// The one start-up of a game's engine, shared by the desktop host, the Android
// session and the benchmarks: what the game is set up with, and the function
// that sets a new runtime up from it. The host makes the runtime first (its
// journal starts on it before anything logs) and launches the game after.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/services/http.h"

namespace engine {

class Context;
class Platform;
class Runtime;

struct GameSetup {
    std::string content;  // the content root: a folder, or a pack whose entries stand under assets/
    std::string writable;  // the writable folder (the settings store, downloads, the photo)
    // Seed of the game's random stream (the particles' own stream takes seed + 1);
    // none keeps the streams as the runtime made them.
    std::optional<uint64_t> seed;
    Platform* platform = nullptr;  // links, the app's end, drawing every frame; none in benchmarks
    // Base address of the publisher's server; none keeps the build's.
    std::optional<std::string> server;
    // Real web requests and downloads with these options; none: offline (asked, never answered).
    std::optional<NetOptions> network;
    // Gives the context the web client and downloader for `network`: the libcurl
    // ones on the desktop and the phone (installCurlNetwork), fetch in a browser.
    // None leaves the game offline.
    void (*installNetwork)(Context& ctx, const NetOptions& options) = nullptr;
};

// Logs "resource folder missing" when `content` is neither a folder nor a file.
// Hosts call it first, before their own lines about the writable folder.
void reportMissingContent(const std::string& content);

// Sets `rt` up from `setup`: content, writable folder and the store in it,
// random streams, platform, server and network.
void startGame(Runtime& rt, const GameSetup& setup);

}  // namespace engine
