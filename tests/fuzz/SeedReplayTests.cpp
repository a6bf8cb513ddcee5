// Replays every committed fuzz seed through its target's entry point. The
// entry points abort on a broken promise, so a seed that once exposed a fault
// keeps guarding against it; the sanitizers of the test build watch the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "tests/Support/BuildPaths.hpp"

// Turns each entry of the target list into a declaration of its C entry point here and, by a
// second expansion below, into a row of a name-to-function table, so both follow one list. The
// seed folders are read while the tests are being registered, before a test body runs, and each
// regular file found becomes a test case of its own. A case reads its file as raw bytes and passes
// if the entry point returns 0.
#define BRIMLATCH_FUZZ_TARGET(name) \
    extern "C" int name##TestOneInput(const std::uint8_t* data, std::size_t size);
#include "FuzzTargets.inc"
#undef BRIMLATCH_FUZZ_TARGET

namespace brimlatch::testing {
namespace {

struct Target {
    std::string name;
    int (*entry)(const std::uint8_t*, std::size_t);
};

// Seeds keep pointers into this vector, so it is a function-local static that is not changed after
// it is built.
const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
#define BRIMLATCH_FUZZ_TARGET(name) {#name, name##TestOneInput},
#include "FuzzTargets.inc"
#undef BRIMLATCH_FUZZ_TARGET
    };
    return all;
}

std::filesystem::path seedsFolder(const std::string& target) {
    return sourceRoot() / "fuzz" / "seeds" / target;
}

struct Seed {
    const Target* target;
    std::filesystem::path file;
};

std::vector<Seed> allSeeds() {
    std::vector<Seed> seeds;
    for (const auto& target : targets()) {
        // With the error code a missing folder yields no entries instead of an exception during
        // registration; EveryTargetHasSeeds then reports the target.
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(seedsFolder(target.name), error)) {
            if (entry.is_regular_file()) {
                seeds.push_back({&target, entry.path()});
            }
        }
    }
    // Directory order is unspecified; sorting keeps the index in each case name stable between
    // runs.
    std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) {
        return std::tie(a.target->name, a.file) < std::tie(b.target->name, b.file);
    });
    return seeds;
}

// Test names may hold letters, digits and underscores, so a-b and a.b both become a_b; the index
// keeps them distinct.
std::string caseName(const ::testing::TestParamInfo<Seed>& info) {
    std::string name = info.param.target->name + "_" + info.param.file.filename().string();
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return name + "_" + std::to_string(info.index);
}

class SeedReplay : public ::testing::TestWithParam<Seed> {};

TEST_P(SeedReplay, RunsThroughItsEntryPoint) {
    const Seed& seed = GetParam();
    std::ifstream input(seed.file, std::ios::binary);
    ASSERT_TRUE(input) << seed.file;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(input),
                                          std::istreambuf_iterator<char>()};
    EXPECT_EQ(seed.target->entry(bytes.data(), bytes.size()), 0) << seed.file;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeedReplay, ::testing::ValuesIn(allSeeds()), caseName);

TEST(FuzzSeeds, EveryTargetHasSeeds) {
    for (const auto& target : targets()) {
        std::error_code error;
        const bool any = std::filesystem::directory_iterator(seedsFolder(target.name), error) !=
                         std::filesystem::directory_iterator();
        EXPECT_TRUE(any) << "no seeds in " << seedsFolder(target.name);
    }
}

}  // namespace
}  // namespace brimlatch::testing
