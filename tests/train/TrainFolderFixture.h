// A scratch train folder for the readers' tests, made in the test's temporary folder and removed
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace atshost::train {

class TrainFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::path(::testing::TempDir()) /
                (std::string("train-") + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // The folder as the readers take it: UTF-8.
    std::string Folder() const {
        const std::u8string u8 = root_.u8string();
        return std::string(u8.begin(), u8.end());
    }
    // Writes bytes to the file at relative (UTF-8, '/'-separated), making its folders.
    void Write(const std::string& relative, const std::string& bytes = {}) const {
        const std::filesystem::path p =
            root_ / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

  private:
    std::filesystem::path root_;
};

}  // namespace atshost::train
