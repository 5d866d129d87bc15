// Web requests and downloads through the browser's fetch, with the caps,
// time-outs and failure reports of the desktop's clients: results reach the
// game from the frame loop, at the earliest the frame after they were asked
// for; a whole transfer is capped; answers over the size cap fail.
#pragma once

#include <memory>

#include "engine/services/http.h"

std::unique_ptr<engine::HttpClient> makeFetchHttpClient(const engine::Context& ctx,
                                                        const engine::NetOptions& options);
// Downloads into `ctx`'s writable folder only, under a temporary name until
// complete and accepted.
std::shared_ptr<engine::Downloader> makeFetchDownloader(const engine::Context& ctx,
                                                        const engine::NetOptions& options);
// Gives `ctx` the fetch web client and downloader (the start-up's network).
void installFetchNetwork(engine::Context& ctx, const engine::NetOptions& options);
