#include "platform/FileCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace krv {
namespace {

namespace fs = std::filesystem;

class FileCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("filecache_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        file_ = (folder_ / "data.txt").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // What the cache hands out, counting how often the file was made into a value.
    std::string Get(TFileCache<std::string>& cache, const std::string& variant = "") {
        auto value = cache.Get(file_, variant, [this](const std::string& bytes) {
            ++makes_;
            return std::make_shared<const std::string>(variant_ + bytes);
        });
        return value ? *value : "<none>";
    }

    fs::path folder_;
    std::string file_;
    std::string variant_;
    int makes_ = 0;
};

TEST_F(FileCacheTest, MadeOnceWhileUnchangedAndAgainAfterEveryKindOfChange) {
    TFileCache<std::string> cache(4);
    Write(file_, "first");
    EXPECT_EQ(Get(cache), "first");
    EXPECT_EQ(Get(cache), "first");
    EXPECT_EQ(makes_, 1);

    // Each change comes within the same clock tick as the read before it, so the time stamps
    // alone may not show it.
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        std::string expected;
    } cases[] = {
        {"same size rewritten", [](const std::string& f) { Write(f, "secon"); }, "secon"},
        {"other size", [](const std::string& f) { Write(f, "third!"); }, "third!"},
        {"replaced by rename",
         [](const std::string& f) {
             Write(f + ".new", "forth!");
             fs::rename(f + ".new", f);
         },
         "forth!"},
        {"deleted", [](const std::string& f) { fs::remove(f); }, "<none>"},
        {"created again", [](const std::string& f) { Write(f, "fifth!"); }, "fifth!"},
        {"emptied", [](const std::string& f) { Write(f, ""); }, ""},
        {"a folder in its place",
         [](const std::string& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         "<none>"},
    };
    for (const auto& c : cases) {
        c.change(file_);
        EXPECT_EQ(Get(cache), c.expected) << c.what;
    }
}

TEST_F(FileCacheTest, AVariantIsMadeAndKeptOnItsOwn) {
    TFileCache<std::string> cache(4);
    Write(file_, "x");
    variant_ = "a:";
    EXPECT_EQ(Get(cache, "a"), "a:x");
    variant_ = "b:";
    EXPECT_EQ(Get(cache, "b"), "b:x");
    EXPECT_EQ(Get(cache, "a"), "a:x");
    EXPECT_EQ(makes_, 2);
}

TEST_F(FileCacheTest, MoreFilesThanPlacesAreStillRightJustMadeAgain) {
    TFileCache<std::string> cache(2);
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back((folder_ / ("f" + std::to_string(i))).string());
        Write(files.back(), "content " + std::to_string(i));
    }
    auto identity = [](const std::string& bytes) { return std::make_shared<const std::string>(bytes); };
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(*cache.Get(files[i], "", identity), "content " + std::to_string(i));
}

// Once a file is older than its time stamps' slack, the stamp alone decides; a change after that
// must still be seen.
TEST_F(FileCacheTest, AnOldFileIsTrustedByItsStampAndStillSeenToChange) {
    TFileCache<std::string> cache(4);
    Write(file_, "settled");
    const timespec pause{3, 200000000};
    nanosleep(&pause, nullptr);
    EXPECT_EQ(Get(cache), "settled");
    EXPECT_EQ(Get(cache), "settled");
    EXPECT_EQ(makes_, 1);
    Write(file_, "changed");  // same size
    EXPECT_EQ(Get(cache), "changed");
}

// The daemon peers read settings from several threads while the file may be rewritten.
TEST_F(FileCacheTest, ThreadsReadWhileTheFileIsRewritten) {
    TFileCache<std::string> cache(4);
    Write(file_, "aaaa");
    std::atomic<bool> wrong{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                auto value = cache.Get(file_, "", [](const std::string& bytes) {
                    return std::make_shared<const std::string>(bytes);
                });
                // a read may see the file half written, never anything that was not in it
                if (value && value->find_first_not_of("ab") != std::string::npos) wrong = true;
            }
        });
    for (int i = 0; i < 100; ++i) Write(file_, i % 2 ? "aaaa" : "bbbb");
    for (auto& reader : readers) reader.join();
    EXPECT_FALSE(wrong);
    Write(file_, "abab");
    EXPECT_EQ(Get(cache), "abab");
}

}  // namespace
}  // namespace krv
