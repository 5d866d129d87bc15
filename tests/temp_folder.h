// Temporary folders for tests: each call makes a new, empty folder under the
// system's temporary folder; it is removed with everything in it when the test
// that made it ends (one made outside any test goes when the program ends).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testfolder {

namespace detail {

// Removes the folders made during a test (its fixture's set-up included) once
// it has ended, and those made outside any test (a suite's set-up) at the end.
class Sweeper : public ::testing::EmptyTestEventListener {
public:
    void add(std::string folder) {
        const bool inTest = ::testing::UnitTest::GetInstance()->current_test_info() != nullptr;
        (inTest ? test_ : program_).push_back(std::move(folder));
    }
    void OnTestEnd(const ::testing::TestInfo&) override { removeAll(test_); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        removeAll(test_);
        removeAll(program_);
    }

private:
    static void removeAll(std::vector<std::string>& folders) {
        std::error_code ignored;
        for (const std::string& folder : folders) std::filesystem::remove_all(folder, ignored);
        folders.clear();
    }
    std::vector<std::string> test_, program_;
};

inline Sweeper& sweeper() {
    // GoogleTest owns the listener from here on.
    static Sweeper* sweeper = [] {
        auto* s = new Sweeper;
        ::testing::UnitTest::GetInstance()->listeners().Append(s);
        return s;
    }();
    return *sweeper;
}

}  // namespace detail

// A new folder named `prefix` plus a unique suffix; "" (and a test failure)
// when none can be made.
inline std::string make(const std::string& prefix = "mp_test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot make a temporary folder " << pattern;
        return {};
    }
    detail::sweeper().add(pattern);
    return pattern;
}

}  // namespace testfolder
