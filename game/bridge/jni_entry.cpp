// The JNI side of the bridge: the library's load hook, the Java part that
// receives outgoing messages, and the native method the Java part calls, which
// runs a message only on the game's thread (see NativeCallRule).
#include <jni.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/context_services.h"
#include "engine/runtime_thread.h"
#include "game/bridge/java_side.h"
#include "game/bridge/ndk_helper.h"

namespace {

constexpr const char* kJavaClass = "com/dezuzad/Mellowpine/AndroidNDKHelper";
constexpr const char* kJavaMethod = "RecieveCppMessage";
constexpr const char* kJavaSignature = "(Ljava/lang/String;)V";
constexpr const char* kLogJavaFailed = "java call failed: %s";
constexpr const char* kLogNotGameThread = "CPPNativeCallHandler refused: not on the game's thread";
constexpr const char* kLogNoGame = "CPPNativeCallHandler ignored: no game is running";

JavaVM* javaVm = nullptr;

// The JNIEnv of the calling thread (the main thread), attaching it if needed.
JNIEnv* currentEnv() {
    if (!javaVm) return nullptr;
    void* env = nullptr;
    jint status = javaVm->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_EDETACHED) {
        if (javaVm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
    } else if (status != JNI_OK) {
        return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

// A pending exception would make the next JNI call illegal: log and clear it.
bool clearException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    engine::logLine(kLogJavaFailed, what);
    return true;
}

class JniJavaSide : public JavaSide {
public:
    void receive(const std::string& json) override {
        JNIEnv* env = currentEnv();
        if (!env) return;
        jclass cls = env->FindClass(kJavaClass);
        if (!cls) {
            clearException(env, kJavaClass);
            return;
        }
        jmethodID method = env->GetStaticMethodID(cls, kJavaMethod, kJavaSignature);
        if (!method) {
            clearException(env, kJavaMethod);
            env->DeleteLocalRef(cls);
            return;
        }
        // The text is ASCII (escaped JSON), so modified UTF-8 is the same bytes.
        jstring text = env->NewStringUTF(json.c_str());
        if (!text) {
            clearException(env, "message text");
        } else {
            env->CallStaticVoidMethod(cls, method, text);
            clearException(env, kJavaMethod);
            env->DeleteLocalRef(text);
        }
        env->DeleteLocalRef(cls);
    }
};

// Without a platform rule: only on the thread that made the runtime. The line
// goes to standard error, as the engine's log belongs to the game's thread.
bool onGameThread() {
    const std::thread::id game = engine::runtimeThread();
    if (game == std::this_thread::get_id()) return true;
    std::fprintf(stderr, "mellowpine: %s\n",
                 game == std::thread::id() ? kLogNoGame : kLogNotGameThread);
    return false;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    javaVm = vm;
    setJavaSide(std::make_unique<JniJavaSide>());
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL Java_com_dezuzad_Mellowpine_AndroidNDKHelper_CPPNativeCallHandler(
    JNIEnv* env, jobject, jstring json) {
    const NativeCallRule rule = nativeCallRule();
    if (rule.enter ? !rule.enter() : !onGameThread()) return;
    // The platform's count of calls under way ends with this one, however it returns.
    struct Leave {
        void (*leave)();
        ~Leave() {
            if (leave) leave();
        }
    } leave{rule.enter ? rule.leave : nullptr};
    if (!json) return;
    jsize length = env->GetStringLength(json);
    std::vector<jchar> chars(static_cast<size_t>(length));
    env->GetStringRegion(json, 0, length, chars.data());
    if (clearException(env, "message text")) return;
    static_assert(sizeof(jchar) == sizeof(char16_t));
    handleNativeCallText(
        utf16ToUtf8(reinterpret_cast<const char16_t*>(chars.data()), chars.size()));
}
