// `java` for the sanitizer build: a plain java process cannot load a library
// built with AddressSanitizer, so this program, built with it, starts the JVM in
// its own process and runs CLASS.run(args) (a static int run(String[])).
//   jvm_launch CLASSPATH CLASS ARGS...
#include <jni.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: jvm_launch CLASSPATH CLASS ARGS...\n");
        return 2;
    }
    std::string classPath = std::string("-Djava.class.path=") + argv[1];
    // -Xrs: the JVM leaves the process's signals alone (the sanitizer has its own).
    JavaVMOption options[2] = {{const_cast<char*>(classPath.c_str()), nullptr},
                               {const_cast<char*>("-Xrs"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    JavaVM* vm = nullptr;
    void* e = nullptr;
    if (JNI_CreateJavaVM(&vm, &e, &args) != JNI_OK) {
        std::fprintf(stderr, "jvm_launch: cannot start the JVM\n");
        return 2;
    }
    JNIEnv* env = static_cast<JNIEnv*>(e);
    jclass harness = env->FindClass(argv[2]);
    jmethodID run =
        harness ? env->GetStaticMethodID(harness, "run", "([Ljava/lang/String;)I") : nullptr;
    if (!run) {
        env->ExceptionDescribe();
        return 2;
    }
    jobjectArray list = env->NewObjectArray(argc - 3, env->FindClass("java/lang/String"), nullptr);
    for (int i = 3; i < argc; ++i)
        env->SetObjectArrayElement(list, i - 3, env->NewStringUTF(argv[i]));
    jint status = env->CallStaticIntMethod(harness, run, list);
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        return 2;
    }
    return status;
}
