// The bridge through a real JVM: the Java harness class receives what the
// native side sends and calls the native entry point back.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/base/value.h"
#include "engine/runtime.h"
#include "engine/scene/scene.h"
#include "game/bridge/ndk_helper.h"
#include "game/bridge/send_message.h"
#include "game/framework/load_banner.h"
#include "game/framework/settings_keys.h"
#include "tests/temp_folder.h"

namespace {

// Drives the native bridge against a real JVM created inside the test process. Messages leave
// through SendMessageWithParams and are read back from the Java helper's list, while text sent by
// the helper enters the native side and reaches a Probe node through a registered selector.
// Selector calls are deferred, so tests that expect one run a frame before they look at the probe.
// The JVM, the runtime and the native library are set up once per suite in that order, and the
// selectors, the helper's list and the scene are renewed for each test. The last test needs a JVM
// without the helper class and skips itself if the suite has already started one.
constexpr const char* kHelperClass = "com/dezuzad/Mellowpine/AndroidNDKHelper";

JavaVM* vm = nullptr;
// A JNIEnv belongs to one thread: this one is valid only on the thread that created the JVM.
JNIEnv* env = nullptr;
bool helperOnClassPath = false;

// A second call keeps the running JVM and ignores its classPath, so the first caller in a process
// decides which classes can be found.
bool startJvm(const std::string& classPath) {
    if (vm) return true;
    // The option array holds bare pointers into this string, so it must stay alive until
    // JNI_CreateJavaVM returns.
    std::string option = "-Djava.class.path=" + classPath;
    JavaVMOption options[2] = {{const_cast<char*>(option.c_str()), nullptr},
                               {const_cast<char*>("-Xrs"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    // An option the JVM does not know makes creation fail instead of being skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    void* e = nullptr;
    if (JNI_CreateJavaVM(&vm, &e, &args) != JNI_OK) return false;
    env = static_cast<JNIEnv*>(e);
    return true;
}

// The runtime must exist before its files and settings are touched. Settings go into the test
// folder.
void startRuntime() {
    engine::createRuntime();
    engine::setLogEcho(false);
    const std::filesystem::path dir = testfolder::make("mp_jni");
    engine::runtime().files.setWritableFolder(dir.string());
    engine::runtime().settings.open((dir / "settings.json").string());
}

// Calls a static method of `cls` taking one string (or nothing).
void callStatic(const char* cls, const char* method, const char* arg) {
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    jclass c = env->FindClass(cls);
    ASSERT_NE(c, nullptr) << cls;
    // Null selects the overload without parameters; an empty string would still select the one
    // taking a String.
    if (arg) {
        jmethodID m = env->GetStaticMethodID(c, method, "(Ljava/lang/String;)V");
        ASSERT_NE(m, nullptr) << method;
        jstring s = env->NewStringUTF(arg);
        env->CallStaticVoidMethod(c, m, s);
        env->DeleteLocalRef(s);
    } else {
        jmethodID m = env->GetStaticMethodID(c, method, "()V");
        ASSERT_NE(m, nullptr) << method;
        env->CallStaticVoidMethod(c, m);
    }
    ASSERT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(c);
}

// Hands UTF-16 text to the native entry point through Java.
void sendFromJava(const std::u16string& text) {
    jclass c = env->FindClass(kHelperClass);
    jmethodID m = env->GetStaticMethodID(c, "send", "(Ljava/lang/String;)V");
    // NewString takes UTF-16 with an explicit length, so embedded NULs and unpaired surrogates
    // reach Java unchanged. NewStringUTF would stop at the first NUL.
    jstring s = env->NewString(reinterpret_cast<const jchar*>(text.data()),
                               static_cast<jsize>(text.size()));
    env->CallStaticVoidMethod(c, m, s);
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(s);
    env->DeleteLocalRef(c);
}

// Copies the helper's messages in index order. The count is read once, before the loop.
std::vector<std::string> receivedByJava() {
    jclass c = env->FindClass(kHelperClass);
    jmethodID count = env->GetStaticMethodID(c, "receivedCount", "()I");
    jmethodID at = env->GetStaticMethodID(c, "received", "(I)Ljava/lang/String;");
    std::vector<std::string> out;
    for (jint i = 0, n = env->CallStaticIntMethod(c, count); i < n; ++i) {
        auto s = static_cast<jstring>(env->CallStaticObjectMethod(c, at, i));
        const char* chars = env->GetStringUTFChars(s, nullptr);
        out.emplace_back(chars);
        env->ReleaseStringUTFChars(s, chars);
        // Local references are normally freed when a native method returns to Java. This thread
        // was not called from Java, so each one is released by hand.
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(c);
    return out;
}

// A node whose selector records what arrives.
class Probe : public engine::Node {
public:
    void onMessage(engine::Node*, engine::ValueDictionary* params) {
        calls++;
        // A message may come without parameters. It still counts as a call and leaves the recorded
        // strings as they were.
        if (params) {
            text = params->getString("t");
            number = params->getString("n");
            flag = params->getString("b");
        }
    }
    int calls = 0;
    std::string text, number, flag;
};

std::vector<std::string> logLines;

class JniBridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(startJvm(MP_JAVA_CLASSES));
        // Set only once the JVM is up with the helper's classes; JniMissingClass reads it to
        // decide whether it can run.
        helperOnClassPath = true;
        startRuntime();
        callStatic(kHelperClass, "loadLibrary", MP_NATIVE_LIBRARY);
    }
    void SetUp() override {
        callStatic(kHelperClass, "clear", nullptr);
        // The selector list is static and outlives a test, so an entry left here would still name
        // the previous test's probe.
        NDKHelper::selectorList.clear();
        logLines.clear();
        engine::trace::subscribe([](const engine::trace::Event& e) {
            if (e.ev == "log") logLines.push_back(std::get<std::string>(e.fields.at(0).value));
        });
        scene_ = engine::Scene::create(engine::runtime().context());
        probe_ = engine::make<Probe>();
        scene_->addChild(probe_);
        // The probe's scene is put on the stage and given one frame before the test body sends
        // anything.
        engine::runtime().stage.runFirst(scene_);
        engine::runtime().frame(1.0 / 30);
    }
    void TearDown() override {
        // The subscriber of the other-thread test refers to a local variable that is gone by now,
        // so it is removed before clearing the stage.
        engine::trace::unsubscribe();
        engine::runtime().stage.clear();
    }
    engine::Ref<engine::Scene> scene_;
    engine::Ref<Probe> probe_;
};

TEST_F(JniBridge, OutgoingMessagesReachJavaAsEscapedAscii) {
    SendMessageWithParams("hideAd");
    auto params = engine::make<engine::ValueDictionary>();
    // The output must be pure ASCII: C3 A9 is U+00E9 and becomes one escape. F0 9F 98 80 is
    // U+1F600, beyond 16 bits, so it becomes the pair D83D (D800 + 3D) and DE00 (DC00 + 200).
    params->set("text", engine::make<engine::ValueString>("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    SendMessageWithParams("savePhoto", params);
    SendMessageWithParams("");  // nothing is sent

    auto got = receivedByJava();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], R"({"calling_method_name":"hideAd"})");
    EXPECT_EQ(
        got[1],
        R"({"calling_method_name":"savePhoto","calling_method_params":{"text":"caf\u00E9 \uD83D\uDE00"}})");
}

TEST_F(JniBridge, IncomingMessageRunsSelectorWithConvertedParams) {
    NDKHelper::AddSelector("tests", "probe", &Probe::onMessage, probe_.get());
    sendFromJava(
        u"{\"calling_method_name\":\"probe\",\"calling_method_params\":"
        u"{\"t\":\"h\u00e9llo \U0001F600\",\"n\":7,\"b\":true}}");
    EXPECT_EQ(probe_->calls, 0);  // deferred to the target's next action update
    engine::runtime().frame(1.0 / 30);
    ASSERT_EQ(probe_->calls, 1);
    EXPECT_EQ(probe_->text, "h\xC3\xA9llo \xF0\x9F\x98\x80");
    // The probe reads every parameter as a string: the number 7 arrives as "7" and true as "1".
    EXPECT_EQ(probe_->number, "7");
    EXPECT_EQ(probe_->flag, "1");
}

TEST_F(JniBridge, BannerAnswerFromInsideTheCallAppliesTheRule) {
    NDKHelper::setBannerHeightHandler(
        &loadBanner::storeBannerHeight);  // as every screen installs it
    auto& settings = engine::runtime().settings;
    // Starts from false, so the true found later must have been written during the call.
    settings.setBool(keys::kScaleY, false);
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", &Probe::onMessage, probe_.get());
    // Java answers while SendMessageWithParams is still on the stack, so the entry point is
    // re-entered from inside an outgoing call.
    callStatic(
        kHelperClass, "setReplyOnce",
        R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})");
    SendMessageWithParams("loadAdMobBanner");

    // Checked before any frame runs: the banner answer takes effect at once, unlike a selector
    // call. The string "100" is stored so that it reads back as the integer 100.
    EXPECT_EQ(settings.getInt(keys::kAdData, 0), 100);
    EXPECT_TRUE(settings.getBool(keys::kScaleY, false));
    auto got = receivedByJava();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], R"({"calling_method_name":"hideAd"})");
    // Gives a deferred call the chance to run, so that the zero below means none was queued.
    engine::runtime().frame(1.0 / 30);
    EXPECT_EQ(probe_->calls, 0);  // the banner answer never reaches the selector
}

TEST_F(JniBridge, MalformedAndOddTextFromJava) {
    NDKHelper::AddSelector("tests", "probe", &Probe::onMessage, probe_.get());
    testing::internal::CaptureStderr();
    sendFromJava(u"{\"calling_method_name\":");
    // The object is 31 characters long, so a length of 32 keeps the NUL in the string; without a
    // length the constructor would stop before it.
    sendFromJava(
        std::u16string(u"{\"calling_method_name\":\"probe\"}\0", 32));  // NUL after the object
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("error: on line 1: "), std::string::npos) << err;
    // The second search starts one character past the first match, so each of the two bad messages
    // must have produced its own error.
    EXPECT_EQ(
        err.find("error: on line 1: ", err.find("error: on line 1: ") + 1) != std::string::npos,
        true)
        << err;

    // An unpaired surrogate arrives as U+FFFD instead of breaking the parse.
    std::u16string lone =
        u"{\"calling_method_name\":\"probe\",\"calling_method_params\":{\"t\":\"a?b\"}}";
    // D800 is a high surrogate with no low one after it. The question mark only holds its place in
    // the literal.
    lone[lone.find(u'?')] = 0xD800;
    sendFromJava(lone);
    engine::runtime().frame(1.0 / 30);
    // One call in all: neither malformed message queued the selector.
    ASSERT_EQ(probe_->calls, 1);
    // EF BF BD is U+FFFD in UTF-8. The literal is split because a following b would be read as
    // another digit of the hex escape.
    EXPECT_EQ(probe_->text,
              "a\xEF\xBF\xBD"
              "b");
}

TEST_F(JniBridge, EntryPointOnAnotherThreadIsRefusedAndChangesNothing) {
    NDKHelper::AddSelector("tests", "probe", &Probe::onMessage, probe_.get());
    size_t seen = 0;
    engine::trace::subscribe([&](const engine::trace::Event& e) { seen += e.ev == "bridge_in"; });
    testing::internal::CaptureStderr();
    std::thread other([] {
        JNIEnv* otherEnv = nullptr;
        // The thread needs a JNIEnv of its own, and must detach before it ends.
        ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&otherEnv), nullptr), JNI_OK);
        jclass c = otherEnv->FindClass(kHelperClass);
        jmethodID m = otherEnv->GetStaticMethodID(c, "send", "(Ljava/lang/String;)V");
        jstring s = otherEnv->NewStringUTF("{\"calling_method_name\":\"probe\"}");
        otherEnv->CallStaticVoidMethod(c, m, s);
        EXPECT_FALSE(otherEnv->ExceptionCheck());
        otherEnv->DeleteLocalRef(s);
        otherEnv->DeleteLocalRef(c);
        vm->DetachCurrentThread();
    });
    // Joining first means the captured output and the counter are read only after the other thread
    // has finished.
    other.join();
    const std::string err = testing::internal::GetCapturedStderr();
    engine::runtime().frame(1.0 / 30);
    EXPECT_NE(err.find("mellowpine: CPPNativeCallHandler refused: not on the game's thread\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(probe_->calls, 0);
    // The same message on the game's thread runs.
    sendFromJava(u"{\"calling_method_name\":\"probe\"}");
    engine::runtime().frame(1.0 / 30);
    EXPECT_EQ(probe_->calls, 1);
    // Also shows that the counter works, so the zero above was a real refusal and not a missed
    // event.
    EXPECT_EQ(seen, 1u);
}

TEST_F(JniBridge, ExceptionInJavaIsClearedAndLogged) {
    callStatic(kHelperClass, "setThrowOnce", nullptr);
    SendMessageWithParams("showAd");
    // Most JNI calls are not allowed while an exception is pending, so the bridge has to clear it
    // before the next message.
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "java call failed: RecieveCppMessage"),
              logLines.end());
    SendMessageWithParams("hideAd");  // the next call is legal and arrives
    auto got = receivedByJava();
    // The message whose call threw is in the list too, which puts "hideAd" at index 1.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], R"({"calling_method_name":"hideAd"})");
}

// Run in a process of its own (see CMakeLists): the JVM has no bridge class.
TEST(JniMissingClass, OutgoingMessageIsDroppedAndTheExceptionCleared) {
    // The class path is fixed when the JVM starts, so a process that has the helper class cannot
    // test its absence.
    if (helperOnClassPath) GTEST_SKIP() << "the JVM of this process has the bridge class";
    ASSERT_TRUE(startJvm(MP_JAVA_LOADER_CLASSES));
    startRuntime();
    // A separate loader class brings in the native library, since the helper that does so for the
    // suite is absent here.
    callStatic("LibraryLoader", "load", MP_NATIVE_LIBRARY);
    std::vector<std::string> events;
    engine::trace::subscribe([&](const engine::trace::Event& e) {
        events.push_back(e.ev + ":" + std::get<std::string>(e.fields.at(0).value));
    });
    SendMessageWithParams("hideAd");
    engine::trace::unsubscribe();
    EXPECT_FALSE(env->ExceptionCheck());
    // The outgoing event is traced before the class lookup fails, and the failure adds exactly one
    // log line.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], R"(bridge_out:{"calling_method_name":"hideAd"})");
    EXPECT_EQ(events[1], std::string("log:java call failed: ") + kHelperClass);
    // A lookup that succeeds confirms that the failed one left the environment in working order.
    jclass stringClass = env->FindClass("java/lang/String");  // JNI still usable
    EXPECT_NE(stringClass, nullptr);
}

}  // namespace
