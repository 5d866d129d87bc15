#include "game/promotion/promotion.h"

#include "engine/runtime.h"

namespace {
engine::Ref<Promotion>* gInstance = nullptr;
}  // namespace

Promotion* Promotion::instance() {
    if (!gInstance) {
        gInstance = new engine::Ref<Promotion>(new Promotion);
        engine::runtime().addTeardownHook([] {
            delete gInstance;
            gInstance = nullptr;
        });
    }
    return gInstance->get();
}

Promotion::Promotion() : downloader_(engine::runtime().createDownloader()) {}
Promotion::~Promotion() = default;

void Promotion::callForLinks() {}
void Promotion::onHttpRequestCompleted(engine::HttpClient*, const engine::HttpResponse&) {}
void Promotion::onHttpRequestCompleted2(engine::HttpClient*, const engine::HttpResponse&) {}
void Promotion::downLoadImageThumb() {}
void Promotion::downLoadImagePro() {}
void Promotion::downLoadImageExit() {}
void Promotion::downloadImageFromUrl(const std::vector<std::string>&,
                                     const std::vector<std::string>&, const std::string&) {}
void Promotion::successCallback(const std::string&, const std::string&, const std::string&) {}
void Promotion::errorCallback(const engine::DownloadError&) {}
void Promotion::progressCallback(const engine::DownloadProgress&) {}
void Promotion::startImage(bool&, const char*, const char*, const std::string&, const char*,
                           const char*) {}
