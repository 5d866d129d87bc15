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
#include "game/bridge/jni_support.h"
#include "game/bridge/ndk_helper.h"

namespace {

constexpr const char* kJavaClass = "com/dezuzad/Mellowpine/AndroidNDKHelper";
constexpr const char* kJavaMethod = "RecieveCppMessage";
constexpr const char* kJavaSignature = "(Ljava/lang/String;)V";
constexpr const char* kLogNotGameThread = "CPPNativeCallHandler refused: not on the game's thread";
constexpr const char* kLogNoGame = "CPPNativeCallHandler ignored: no game is running";

// A pending exception would make the next JNI call illegal: log and clear it.
bool clearException(JNIEnv* env, const char* what) {
    return jni::clearFailedCall(env, what);
}

class JniJavaSide : public JavaSide {
public:
    void receive(const std::string& json) override {
        // The calling thread (the main thread), attached if needed.
        JNIEnv* env = jni::attachedEnv();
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
    jni::setVm(vm);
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
    std::string text;
    if (!jni::readString(env, json, text)) {
        engine::logLine("java call failed: %s", "message text");
        return;
    }
    handleNativeCallText(text);
}
