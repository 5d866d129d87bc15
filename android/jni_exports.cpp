// The native methods of the app's class com.dezuzad.Mellowpine.MellowpineLib
// and the callbacks into it. Every call comes on the app's GL thread: the one
// that called configure; a call from any other thread is refused with a log
// line and touches nothing of the game. The exceptions are renderAudio, the
// app's audio thread pulling the mix, and audioSampleRate. A stop or configure
// made from inside a callback waits until the library call the callback came
// from has returned.
#include <jni.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "android/app_session.h"
#include "android/audio_pull.h"
#include "engine/base/log.h"
#include "engine/services/sound.h"
#include "game/bridge/java_side.h"
#include "game/bridge/jni_support.h"
#include "game/bridge/ndk_helper.h"

namespace {

constexpr const char* kLogTag = "mellowpine";
// The start hook's line in the system log.
constexpr const char* kStartTag = "main";
constexpr const char* kStartLine = "native game configured: %s";

jclass gClass = nullptr;  // global reference to MellowpineLib
jmethodID gOpenUrl = nullptr;
jmethodID gExitApp = nullptr;
jmethodID gLog = nullptr;
// Written on the GL thread only; read by every caller to refuse the others.
std::atomic<bool> gActive{false};
std::atomic<std::thread::id> gGlThread{};
std::atomic<bool> gStopped{false};
std::unique_ptr<AppSession> gSession;  // touched on the GL thread only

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
    std::string text;
    return jni::readString(env, s, text) ? text : std::string();
}

// One line to the app's log callback, or to standard error without one (or
// when it fails). Never through the engine's log: this is where that ends.
void systemLog(const char* tag, const std::string& text) {
    JNIEnv* env = gLog ? jni::threadEnv() : nullptr;
    if (env) {
        jstring t = newJavaString(env, tag);
        jstring line = t ? newJavaString(env, text) : nullptr;
        if (line) env->CallStaticVoidMethod(gClass, gLog, t, line);
        bool failed = jni::clearException(env);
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
    jni::clearException(env);
    if (!m) systemLog(kLogTag, std::string("callback ") + name + " missing: not called");
    return m;
}

// Calls one of the app's void callbacks; an exception in it is cleared and logged.
template <class... Args>
void callBack(jmethodID method, const char* name, Args... args) {
    JNIEnv* env = method ? jni::threadEnv() : nullptr;
    if (!env) return;
    env->CallStaticVoidMethod(gClass, method, args...);
    jni::clearFailedCall(env, name);
}

// Library calls under way on this thread: a callback runs inside one, and the
// calls it makes nest in it. A stop or configure made inside waits in
// tDeferred until the outermost call returns, then runs as if called then.
thread_local int tDepth = 0;
thread_local std::vector<std::function<void()>> tDeferred;
// A callback that keeps asking again (a log callback that stops on every line)
// gets this many deferred calls per outermost call; the rest are dropped.
constexpr size_t kMaxDeferred = 64;

void leaveCall() {
    if (tDepth > 1) {
        --tDepth;
        return;
    }
    // Still counted as inside while they run, so what they call back waits in turn.
    size_t ran = 0;
    for (; ran < tDeferred.size() && ran < kMaxDeferred; ++ran) {
        std::function<void()> next = std::move(tDeferred[ran]);
        next();
    }
    if (ran < tDeferred.size())
        std::fprintf(stderr, "%s: %zu calls made from callbacks dropped\n", kLogTag,
                     tDeferred.size() - ran);
    tDeferred.clear();
    --tDepth;
}

// One library call on this thread, admitted or not; an admitted one counts as
// under way until it goes out of scope.
class Call {
public:
    explicit Call(bool admitted) : admitted_(admitted) {
        if (admitted_) ++tDepth;
    }
    ~Call() {
        if (admitted_) leaveCall();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    explicit operator bool() const { return admitted_; }

private:
    bool admitted_;
};

bool insideCall() {
    return tDepth > 0;
}

// Whether `call` may run: configured, not stopped, on the GL thread.
bool mayRun(const char* call) {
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

Call admit(const char* call) {
    return Call(mayRun(call));
}

// The bridge's entry point (CPPNativeCallHandler) follows the same rule and
// counts as a library call while its message runs.
bool enterBridge() {
    if (!mayRun("CPPNativeCallHandler")) return false;
    ++tDepth;
    return true;
}

void stopNow() {
    gActive = false;
    gSession.reset();  // tears the game down
    gStopped = true;
    gGlThread = std::thread::id();
    // The callbacks stay until the next configure: later calls are still logged to the app.
}

void configureNow(JNIEnv* env, jclass cls, const SessionConfig& config) {
    if (gActive) {
        if (std::this_thread::get_id() != gGlThread.load())
            systemLog(kLogTag, "configure refused: not on the GL thread");
        else
            engine::logLine("configure ignored: the game is already configured");
        return;
    }
    JavaVM* vm = nullptr;
    env->GetJavaVM(&vm);
    jni::setVm(vm);
    forgetCallbacks(env);
    gClass = static_cast<jclass>(env->NewGlobalRef(cls));
    gLog = lookUp(env, "log", "(Ljava/lang/String;Ljava/lang/String;)V");
    gOpenUrl = lookUp(env, "openUrl", "(Ljava/lang/String;)V");
    gExitApp = lookUp(env, "exitApp", "(I)V");
    engine::setLogSink(engineLogSink);

    AppCallbacks callbacks;
    callbacks.openUrl = [](const std::string& url) {
        JNIEnv* e = jni::threadEnv();
        jstring s = e ? newJavaString(e, url) : nullptr;
        if (!s) return;
        callBack(gOpenUrl, "openUrl", s);
        e->DeleteLocalRef(s);
    };
    callbacks.exitApp = [](int status) { callBack(gExitApp, "exitApp", jint(status)); };

    gGlThread = std::this_thread::get_id();
    gStopped = false;
    gActive = true;
    setNativeCallRule({enterBridge, leaveCall});
    Call inside(true);  // the log callback may already be called back into
    char line[512];
    std::snprintf(line, sizeof line, kStartLine, config.contentDir.c_str());
    systemLog(kStartTag, line);
    if (!isWebAddress(config.promoServer))
        systemLog(kLogTag, "no http(s) promotion server (\"" + config.promoServer +
                               "\"): no web request is sent");
    gSession = std::make_unique<AppSession>(std::move(callbacks));
    gSession->configure(config);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_configure(
    JNIEnv* env, jclass cls, jstring contentDir, jstring writableDir, jstring promoServer,
    jint seed, jstring journalPath) {
    SessionConfig config;
    config.contentDir = fromJava(env, contentDir);
    config.writableDir = fromJava(env, writableDir);
    config.promoServer = fromJava(env, promoServer);
    config.seed = seed;
    config.journalPath = fromJava(env, journalPath);
    if (!insideCall()) {
        configureNow(env, cls, config);
        return;
    }
    // From a callback: the class reference of this call dies with it.
    jclass held = static_cast<jclass>(env->NewGlobalRef(cls));
    tDeferred.push_back([held, config] {
        JNIEnv* e = jni::threadEnv();
        if (!e) return;
        configureNow(e, held, config);
        e->DeleteGlobalRef(held);
    });
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_surfaceChanged(JNIEnv*, jclass,
                                                                                jint w, jint h) {
    if (Call call = admit("surfaceChanged")) gSession->surfaceChanged(w, h);
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_surfaceRecreated(JNIEnv*, jclass) {
    if (Call call = admit("surfaceRecreated")) gSession->surfaceRecreated();
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_drawFrame(JNIEnv*, jclass,
                                                                           jlong nanos) {
    if (Call call = admit("drawFrame")) gSession->drawFrame(int64_t(nanos));
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_touch(JNIEnv*, jclass, jint action,
                                                                       jint pointerId, jfloat x,
                                                                       jfloat y) {
    if (Call call = admit("touch")) gSession->touch(action, pointerId, x, y);
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_pause(JNIEnv*, jclass) {
    if (Call call = admit("pause")) gSession->pause();
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_resume(JNIEnv*, jclass) {
    if (Call call = admit("resume")) gSession->resume();
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_backPressed(JNIEnv*, jclass) {
    if (Call call = admit("backPressed")) gSession->backPressed();
}

JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_MellowpineLib_stop(JNIEnv*, jclass) {
    if (!insideCall()) {
        if (Call call = admit("stop")) stopNow();
        return;
    }
    // From a callback (the exit dialog's "yes", a log line): the game ends once
    // the library call it came from has returned. A game stopped by then stays so.
    tDeferred.push_back([] {
        if (gActive) stopNow();
    });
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
