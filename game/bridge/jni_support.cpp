/*
 * Holds the process's Java VM in gVm and hands out the calling thread's JNIEnv from it. setVm must
 * run first: until then both environment getters return null. The exception helpers build on each
 * other, and readString uses them to turn a failed read into a plain false.
 */
#include "game/bridge/jni_support.h"

#include <vector>

#include "engine/base/log.h"
#include "game/bridge/ndk_helper.h"

namespace jni {

namespace {
JavaVM* gVm = nullptr;
constexpr const char* kLogJavaFailed = "java call failed: %s";
}  // namespace

void setVm(JavaVM* vm) {
    gVm = vm;
}

JavaVM* vm() {
    return gVm;
}

JNIEnv* threadEnv() {
    void* env = nullptr;
    if (!gVm || gVm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

JNIEnv* attachedEnv() {
    if (!gVm) return nullptr;
    void* env = nullptr;
    jint status = gVm->GetEnv(&env, JNI_VERSION_1_6);
    // A thread attached here stays attached after the return, so later threadEnv() calls on it
    // succeed as well.
    if (status == JNI_EDETACHED) {
        if (gVm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
    } else if (status != JNI_OK) {
        return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

bool clearFailedCall(JNIEnv* env, const char* what) {
    if (!clearException(env)) return false;
    engine::logLine(kLogJavaFailed, what);
    return true;
}

bool readString(JNIEnv* env, jstring s, std::string& out) {
    // Cleared first, so a null string or a failed read leaves no old text in `out`.
    out.clear();
    if (!s) return true;
    jsize length = env->GetStringLength(s);
    std::vector<jchar> chars(static_cast<size_t>(length));
    env->GetStringRegion(s, 0, length, chars.data());
    if (clearException(env)) return false;
    static_assert(sizeof(jchar) == sizeof(char16_t));
    out = utf16ToUtf8(reinterpret_cast<const char16_t*>(chars.data()), chars.size());
    return true;
}

}  // namespace jni
