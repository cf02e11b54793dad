// Real files in a fresh temporary folder, one per test.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class temporary_folder_test : public testing::Test {
  protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string{"pimadd-"} + test->test_suite_name() + "-" + test->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        // A folder no other run uses: suites may run at once, and the same test in each.
        // Creating a folder that exists fails, so a name another run took is passed over.
        std::random_device random;
        do {
            folder_ =
                std::filesystem::temp_directory_path() / (name + "-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(folder_));
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path path(const char* name) const { return folder_ / name; }

    static std::string contents(const std::filesystem::path& file)
    {
        std::ifstream in{file, std::ios::binary};
        return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    }

    static void write(const std::filesystem::path& file, const std::string& bytes)
    {
        std::ofstream{file, std::ios::binary} << bytes;
    }

  private:
    std::filesystem::path folder_;
};

// Names a case of a parameterised test by its description, so that each case is
// told apart in the test list and in failures.
struct case_name {
    template <typename Info> std::string operator()(const Info& info) const
    {
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    }
};
