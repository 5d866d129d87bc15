// What the library's two JNI faces (the bridge's entry point and the app's
// exports in android/) share: the Java VM of the process, the calling thread's
// environment, the clearing of a pending exception and the reading of a Java string.
#pragma once

#include <jni.h>

#include <string>

namespace jni {

// The process's Java VM, recorded when the library is loaded or configured.
void setVm(JavaVM* vm);
JavaVM* vm();

// The calling thread's environment, or null when there is no VM or the thread
// is not attached to it.
JNIEnv* threadEnv();
// The same, attaching the calling thread when it is not attached yet.
JNIEnv* attachedEnv();

// A pending exception would make the next JNI call illegal: clears it. True
// when there was one.
bool clearException(JNIEnv* env);
// The same, logging "java call failed: WHAT" when there was one.
bool clearFailedCall(JNIEnv* env, const char* what);

// The UTF-8 text of `s` (unpaired surrogates become U+FFFD); false, with the
// exception cleared, when the string cannot be read. A null string is empty.
bool readString(JNIEnv* env, jstring s, std::string& out);

}  // namespace jni
