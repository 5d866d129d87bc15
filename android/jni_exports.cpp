// The native methods of the app's class com.dezuzad.Mellowpine.MellowpineLib
// and the callbacks into it. Every call comes on the app's GL thread: the one
// that called configure; a call from any other thread is refused with a log
// line and touches nothing of the game. The exceptions are renderAudio, the
// app's audio thread pulling the mix, and audioSampleRate.
#include <jni.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "android/app_session.h"
#include "android/audio_pull.h"
#include "engine/base/log.h"
#include "engine/services/sound.h"
#include "game/bridge/ndk_helper.h"

namespace {

constexpr const char* kLogTag = "mellowpine";
// The start hook's line in the system log.
constexpr const char* kStartTag = "main";
constexpr const char* kStartLine = "native game configured: %s";

JavaVM* gVm = nullptr;
jclass gClass = nullptr;  // global reference to MellowpineLib
jmethodID gOpenUrl = nullptr;
jmethodID gExitApp = nullptr;
jmethodID gLog = nullptr;
// Written on the GL thread only; read by every caller to refuse the others.
std::atomic<bool> gActive{false};
std::atomic<std::thread::id> gGlThread{};
std::atomic<bool> gStopped{false};
std::unique_ptr<AppSession> gSession;  // touched on the GL thread only

JNIEnv* threadEnv() {
    void* env = nullptr;
    if (!gVm || gVm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

// UTF-8 (possibly broken) to the UTF-16 of a Java string; bad bytes become U+FFFD.
std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool ok = n > 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += n;
    }
    return out;
}

jstring newJavaString(JNIEnv* env, const std::string& text) {
    std::u16string u = toUtf16(text);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    return env->NewString(reinterpret_cast<const jchar*>(u.data()), jsize(u.size()));
}

std::string fromJava(JNIEnv* env, jstring s) {
    if (!s) return {};
    jsize length = env->GetStringLength(s);
    std::vector<jchar> chars(static_cast<size_t>(length));
    env->GetStringRegion(s, 0, length, chars.data());
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return {};
    }
    return utf16ToUtf8(reinterpret_cast<const char16_t*>(chars.data()), chars.size());
}

// One line to the app's log callback, or to standard error without one (or
// when it fails). Never through the engine's log: this is where that ends.
void systemLog(const char* tag, const std::string& text) {
    JNIEnv* env = gLog ? threadEnv() : nullptr;
    if (env) {
        jstring t = newJavaString(env, tag);
        jstring line = t ? newJavaString(env, text) : nullptr;
        if (line) env->CallStaticVoidMethod(gClass, gLog, t, line);
        bool failed = env->ExceptionCheck();
        if (failed) env->ExceptionClear();
        if (line) env->DeleteLocalRef(line);
        if (t) env->DeleteLocalRef(t);
        if (line && !failed) return;
    }
    std::fprintf(stderr, "%s: %s\n", tag, text.c_str());
}

void engineLogSink(const char* text) {
    systemLog(kLogTag, text);
}

void forgetCallbacks(JNIEnv* env) {
    engine::setLogSink(nullptr);
    if (gClass && env) env->DeleteGlobalRef(gClass);
    gClass = nullptr;
    gOpenUrl = gExitApp = gLog = nullptr;
}

jmethodID lookUp(JNIEnv* env, const char* name, const char* signature) {
    jmethodID m = env->GetStaticMethodID(gClass, name, signature);
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (!m) systemLog(kLogTag, std::string("callback ") + name + " missing: not called");
    return m;
}

// Calls one of the app's void callbacks; an exception in it is cleared and logged.
template <class... Args>
void callBack(jmethodID method, const char* name, Args... args) {
    JNIEnv* env = method ? threadEnv() : nullptr;
    if (!env) return;
    env->CallStaticVoidMethod(gClass, method, args...);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        engine::logLine("java call failed: %s", name);
    }
}

// Whether `call` may run: configured, not stopped, on the GL thread.
bool admit(const char* call) {
    if (gActive && std::this_thread::get_id() != gGlThread.load()) {
        systemLog(kLogTag, std::string(call) + " refused: not on the GL thread");
        return false;
    }
    if (!gActive) {
        systemLog(kLogTag, std::string(call) + (gStopped ? " ignored: the game was stopped"
                                                         : " ignored: configure first"));
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_configure(
    JNIEnv* env, jclass cls, jstring contentDir, jstring writableDir, jstring promoServer,
    jint seed, jstring journalPath) {
    if (gActive) {
        if (std::this_thread::get_id() != gGlThread.load())
            systemLog(kLogTag, "configure refused: not on the GL thread");
        else
            engine::logLine("configure ignored: the game is already configured");
        return;
    }
    env->GetJavaVM(&gVm);
    forgetCallbacks(env);
    gClass = static_cast<jclass>(env->NewGlobalRef(cls));
    gLog = lookUp(env, "log", "(Ljava/lang/String;Ljava/lang/String;)V");
    gOpenUrl = lookUp(env, "openUrl", "(Ljava/lang/String;)V");
    gExitApp = lookUp(env, "exitApp", "(I)V");
    engine::setLogSink(engineLogSink);

    SessionConfig config;
    config.contentDir = fromJava(env, contentDir);
    config.writableDir = fromJava(env, writableDir);
    config.promoServer = fromJava(env, promoServer);
    config.seed = seed;
    config.journalPath = fromJava(env, journalPath);

    AppCallbacks callbacks;
    callbacks.openUrl = [](const std::string& url) {
        JNIEnv* e = threadEnv();
        jstring s = e ? newJavaString(e, url) : nullptr;
        if (!s) return;
        callBack(gOpenUrl, "openUrl", s);
        e->DeleteLocalRef(s);
    };
    callbacks.exitApp = [](int status) { callBack(gExitApp, "exitApp", jint(status)); };

    gGlThread = std::this_thread::get_id();
    gStopped = false;
    gActive = true;
    char line[512];
    std::snprintf(line, sizeof line, kStartLine, config.contentDir.c_str());
    systemLog(kStartTag, line);
    if (!isWebAddress(config.promoServer))
        systemLog(kLogTag, "no http(s) promotion server (\"" + config.promoServer +
                               "\"): no web request is sent");
    gSession = std::make_unique<AppSession>(std::move(callbacks));
    gSession->configure(config);
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_surfaceChanged(JNIEnv*, jclass,
                                                                                jint w, jint h) {
    if (admit("surfaceChanged")) gSession->surfaceChanged(w, h);
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_surfaceRecreated(JNIEnv*, jclass) {
    if (admit("surfaceRecreated")) gSession->surfaceRecreated();
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_drawFrame(JNIEnv*, jclass,
                                                                           jlong nanos) {
    if (admit("drawFrame")) gSession->drawFrame(int64_t(nanos));
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_touch(JNIEnv*, jclass, jint action,
                                                                       jint pointerId, jfloat x,
                                                                       jfloat y) {
    if (admit("touch")) gSession->touch(action, pointerId, x, y);
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_pause(JNIEnv*, jclass) {
    if (admit("pause")) gSession->pause();
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_resume(JNIEnv*, jclass) {
    if (admit("resume")) gSession->resume();
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_backPressed(JNIEnv*, jclass) {
    if (admit("backPressed")) gSession->backPressed();
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_stop(JNIEnv*, jclass) {
    if (!admit("stop")) return;
    gActive = false;
    gSession.reset();  // tears the game down
    gStopped = true;
    gGlThread = std::thread::id();
    // The callbacks stay until the next configure: later calls are still logged to the app.
}

// Any thread, one at a time: the app's audio thread. Fills the first `frames`
// samples of `pcm` (never past its end), in steps that need no Java memory
// pinned and no allocation.
JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_renderAudio(JNIEnv* env, jclass,
                                                                             jshortArray pcm,
                                                                             jint frames) {
    if (!pcm) return;
    const jint count = std::min(frames, jint(env->GetArrayLength(pcm)));
    constexpr jint kStep = 1024;
    jshort step[kStep];
    for (jint done = 0; done < count;) {
        const jint n = std::min(kStep, count - done);
        audioPull().render(step, int(n));
        env->SetShortArrayRegion(pcm, done, n, step);
        done += n;
    }
}

JNIEXPORT jint JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_audioSampleRate(JNIEnv*, jclass) {
    return engine::kMixRate;
}

}  // extern "C"
