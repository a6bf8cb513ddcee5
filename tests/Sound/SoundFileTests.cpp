// The files the player is given: what it refuses with a reason, and the
// files the build synthesizes.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "Sound/SoundCatalog.hpp"
#include "Sound/SoundPlayer.hpp"
#include "Sound/SoundSettings.hpp"
#include "Sound/WavInfo.hpp"
#include "tests/Sound/WaveFixtures.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/Unprivileged.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WaveSpec;
using testing::writeWave;

// Stands in for the real audio output and counts how often a file gets as far as being opened. A
// count of zero shows that the player refused the file beforehand.
class CountingOutput : public SoundOutput {
  public:
    // Gives the player a valid object to drive, without any sound.
    class Silent : public Sound {
      public:
        void setVolume(double) override {}
        void play() override {}
        void stop() override {}
        bool isPlaying() const override { return false; }
    };
    std::shared_ptr<Sound> open(const fs::path&, const WavInfo&) override {
        ++opened;
        return std::make_shared<Silent>();
    }
    int opened = 0;
};

TEST(WavInfoReading, theEncodingsQtPlaysAreAcceptedWithTheirDuration) {
    struct Case {
        WaveSpec spec;
        WavInfo::Encoding encoding;
    };
    // Format 3 is the WAVE tag for floating-point samples, so the two 32-bit cases differ only in
    // that tag and must give different encodings.
    const Case cases[] = {
        {{.bits = 8, .seconds = 0.25}, WavInfo::Encoding::unsigned8},
        {{.channels = 2, .rate = 44100, .bits = 16, .seconds = 1.0}, WavInfo::Encoding::signed16},
        {{.bits = 32, .seconds = 0.5}, WavInfo::Encoding::signed32},
        {{.format = 3, .bits = 32, .seconds = 0.5}, WavInfo::Encoding::float32},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec.bits);
        writeWave(folder / "a.wav", c.spec);
        // The reading holds either the info or a refusal text, and the text is printed if the info
        // is missing.
        auto reading = WavInfo::read(folder / "a.wav");
        ASSERT_TRUE(reading.info) << reading.refusal;
        EXPECT_EQ(reading.info->encoding, c.encoding);
        EXPECT_EQ(reading.info->channels, c.spec.channels);
        EXPECT_NEAR(reading.info->duration(), c.spec.seconds, 1e-3);
    }
}

// One file the player has to refuse. The function creates it at the given path, as a file, folder,
// link or FIFO.
struct BadFile {
    const char* label;
    std::function<void(const fs::path& file)> make;
    // A part of the expected refusal, searched for within the logged line.
    const char* reason;
};

const std::vector<BadFile>& badFiles() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<BadFile> cases = {
        {"a FIFO", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }, "not a regular file"},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file"},
        {"a dangling link",
         [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone", f); },
         "not a regular file"},
        {"a looping link", [](const fs::path& f) { fs::create_symlink(f, f); },
         "not a regular file"},
        {"not RIFF", [](const fs::path& f) { writeWave(f, {.riff = false}); },
         "not a RIFF/WAVE file"},
        {"24-bit", [](const fs::path& f) { writeWave(f, {.bits = 24}); }, "encoding"},
        {"ADPCM", [](const fs::path& f) { writeWave(f, {.format = 2, .bits = 4}); }, "encoding"},
        {"MP3 in WAV", [](const fs::path& f) { writeWave(f, {.format = 0x55, .bits = 0}); },
         "encoding"},
        {"3 channels", [](const fs::path& f) { writeWave(f, {.channels = 3}); }, "3 channels"},
        {"0 Hz", [](const fs::path& f) { writeWave(f, {.rate = 0}); }, "a sample rate of 0 Hz"},
        {"1 Hz", [](const fs::path& f) { writeWave(f, {.rate = 1, .seconds = 100}); },
         "a sample rate of 1 Hz"},
        {"49 Hz", [](const fs::path& f) { writeWave(f, {.rate = 49, .seconds = 10}); },
         "a sample rate of 49 Hz"},
        {"7,999 Hz", [](const fs::path& f) { writeWave(f, {.rate = 7999}); },
         "a sample rate of 7999 Hz"},
        {"192,001 Hz", [](const fs::path& f) { writeWave(f, {.rate = 192001, .seconds = 0.01}); },
         "a sample rate of 192001 Hz"},
        {"4 GHz", [](const fs::path& f) { writeWave(f, {.rate = 4000000000u, .seconds = 1e-6}); },
         "a sample rate of 4000000000 Hz"},
        {"no data chunk", [](const fs::path& f) { writeWave(f, {.withData = false}); },
         "no data chunk"},
        {"data past the end", [](const fs::path& f) { writeWave(f, {.missingBytes = 2}); },
         "past the end"},
        {"31 s", [](const fs::path& f) { writeWave(f, {.seconds = 31}); }, "longer than 30 s"},
        {"17 MiB",
         [](const fs::path& f) {
             // A short, valid sound is written first and then stretched to 17 MiB, so that its
             // size and not its duration is the reason for refusal.
             writeWave(f, {.seconds = 0.1});
             fs::resize_file(f, 17 * 1024 * 1024);
         },
         "larger than 16 MiB"},
    };
    return cases;
}

TEST(SoundFileRefusal, aBadFilePlaysNothingSaysWhyAndIsTriedAgain) {
    testing::ManualMainActor actor;
    std::vector<std::string> lines;
    // The sink writes to a local vector, so the old one is put back at the end of the test.
    auto old = setDiagnosticSink([&lines](std::string_view line) { lines.emplace_back(line); });
    for (const auto& c : badFiles()) {
        SCOPED_TRACE(c.label);
        // Each case gets a new folder, settings and player, so no file or remembered state carries
        // over from the one before.
        TempFolder folder;
        c.make(folder / "x.wav");
        UserDefaults defaults;
        SoundSettings settings(defaults);
        settings.setChoice(SoundChoice::builtIn("x"), SoundEvent::done);
        auto output = std::make_shared<CountingOutput>();
        SoundPlayer player(settings, output, {folder.path(), {}});
        // Clearing here leaves only the lines caused by the two calls that follow.
        lines.clear();
        player.play(SoundEvent::done);
        // A second attempt by another route has to report the same line again: the first refusal
        // must not silence later ones.
        player.preview(SoundChoice::builtIn("x"), SoundEvent::done);
        EXPECT_EQ(output->opened, 0);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], lines[1]);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix, including the full path.
        EXPECT_EQ(lines[0].rfind("sound: cannot play " + (folder / "x.wav").string() + ": ", 0), 0u)
            << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
    setDiagnosticSink(old);
}

TEST(SoundFileRefusal, theShippedBuildLogsOneLineForARefusedFile) {
    testing::ManualMainActor actor;
    TempFolder folder;
    // 49 Hz lies below the accepted rates, and the header is otherwise that of a plain sound file.
    writeWave(folder / "x.wav", {.rate = 49, .seconds = 10});
    UserDefaults defaults;
    SoundSettings settings(defaults);
    settings.setChoice(SoundChoice::builtIn("x"), SoundEvent::done);
    SoundPlayer player(settings, std::make_shared<CountingOutput>(), {folder.path(), {}});
    std::vector<std::string> logged;
    // As the shipped build runs: no development sink.
    auto oldSink = setDiagnosticSink({});
    // With no development sink, notices go to the system log, which is caught here. Both sinks are
    // restored before the comparison, so a failure cannot leave them in place.
    auto oldLog = setSystemLogSink([&logged](std::string_view line) { logged.emplace_back(line); });
    player.play(SoundEvent::done);
    setSystemLogSink(oldLog);
    setDiagnosticSink(oldSink);
    EXPECT_EQ(logged, std::vector<std::string>{"sound: cannot play " + (folder / "x.wav").string() +
                                               ": a sample rate of 49 Hz"});
}

TEST(SoundFileRefusal, anUnreadableFileIsRefused) {
    TempFolder folder;
    writeWave(folder / "x.wav");
    ::chmod((folder / "x.wav").c_str(), 0);
    // The process without privileges has to be able to reach the folder, so that the file's own
    // mode of 0 is what stops it.
    testing::openToEveryone(folder.path());
    // Root may read a file whatever its mode, so the reading is done with privileges dropped. The
    // result comes back as an exit status: 0 if the file was refused and the refusal begins with
    // "unreadable".
    auto status = testing::runUnprivileged([&folder] {
        auto reading = WavInfo::read(folder / "x.wav");
        return !reading.info && reading.refusal.find("unreadable") == 0 ? 0 : 1;
    });
    // No status means that privileges could not be dropped, in which case the check would prove
    // nothing.
    if (!status) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(*status, 0);
}

TEST(SoundFileRefusal, aSettingsFileCannotReachOutsideTheSoundsFolder) {
    testing::ManualMainActor actor;
    TempFolder folder;
    writeWave(folder / "outside.wav");
    UserDefaults defaults;
    // The stored JSON is written directly, as a hand-edited settings file would hold it, and must
    // be in place before SoundSettings is built from it.
    defaults.set(SoundSettings::settingsKey,
                 R"({"isEnabled":true,"volume":1,"quietHoursEnabled":false,"quietStartMinutes":0,
                     "quietEndMinutes":0,"choices":{"done":{"builtIn":{"_0":"../outside"}},
                     "failed":{"system":{"_0":"../../etc/passwd"}},
                     "permission":{"builtIn":{"_0":"../../etc/passwd"}}}})");
    defaults.setString(SoundSettings::packKey, "marimba");
    SoundSettings settings(defaults);
    auto output = std::make_shared<CountingOutput>();
    // The system folders include the root itself, so the names that climb upwards are tried
    // against real starting points as well as the sounds folder.
    SoundPlayer player(settings, output, {folder / "Sounds", {folder.path(), "/"}});
    for (auto event : {SoundEvent::done, SoundEvent::failed, SoundEvent::permission}) {
        player.play(event);
    }
    // None of the three events may open a file, neither from its own choice nor as a substitute
    // for it.
    EXPECT_EQ(output->opened, 0);
}

// Both levels are fractions of full scale, where 1.0 is the loudest a sample can be.
struct Levels {
    double peak = 0;
    double rms = 0;
};

/// The samples as libsndfile reads them, as a reader independent of ours.
Levels levelsOf(const fs::path& file) {
    // libsndfile wants the format field to be zero when it opens a file for reading, so the struct
    // is cleared.
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound) {
        ADD_FAILURE() << "libsndfile cannot read " << file;
        return {};
    }
    // One frame holds a sample for every channel, so a stereo file of 100 frames needs room for
    // 200 values.
    std::vector<double> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_read_double(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(sound);
    Levels levels;
    double sum = 0;
    for (double s : samples) {
        levels.peak = std::max(levels.peak, std::fabs(s));
        sum += s * s;
    }
    // A file without samples gives 0, not a division by zero.
    levels.rms = samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
    return levels;
}

TEST(ShippedSounds, everyPackSoundExistsPlaysAndStaysBelowFullScale) {
    auto folder = testing::bundlePath() / "Contents" / "Resources" / "Sounds";
    // The list starts with ask, done and tap, and the loops add the names of every pack, classic
    // included.
    std::vector<std::string> names = SoundCatalog::classic();
    for (const auto& pack : SoundPack::all()) {
        for (auto event : allSoundEvents) {
            // An event for which a pack has no sound, such as start in classic, is left out.
            if (auto resource = pack.resource(event)) {
                names.push_back(*resource);
            }
        }
        names.push_back(pack.tapResource());
    }
    // Classic's names now appear several times. Removing duplicates with unique works only on
    // neighbours, hence the sort.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Three classic sounds, and for each of the other six packs five events and a tap: 3 + 6 * 6 =
    // 39.
    ASSERT_EQ(names.size(), 39u);
    std::map<std::string, std::pair<double, int>> loudness;  // RMS sum and count by pack
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto file = SoundCatalog::url(name, folder);
        ASSERT_TRUE(file);
        auto reading = WavInfo::read(*file);
        ASSERT_TRUE(reading.info) << reading.refusal;
        EXPECT_GE(reading.info->duration(), 0.1);
        EXPECT_LE(reading.info->duration(), 1.2);
        auto levels = levelsOf(*file);
        // Silence needs a check of its own, because its level in decibels is minus infinity and
        // would pass the limit below.
        EXPECT_GT(levels.peak, 0);
        // At most -1 dB relative to full scale, which is a peak of about 0.89.
        EXPECT_LE(20 * std::log10(levels.peak), -1.0);
        auto dash = name.find('-');
        // The part before the dash is the pack, so soft-start counts towards soft; a name without
        // a dash, such as ask, belongs to classic.
        auto& pack = loudness[dash == std::string::npos ? "classic" : name.substr(0, dash)];
        pack.first += levels.rms;
        ++pack.second;
        if (name.rfind("pixel-", 0) == 0) {
            EXPECT_EQ(reading.info->encoding, WavInfo::Encoding::unsigned8);
        }
    }
    // Every pack has at least its tap sound in the list, so the count is not zero when the packs
    // are compared.
    auto mean = [&loudness](const std::string& pack) {
        return loudness[pack].first / loudness[pack].second;
    };
    for (const auto& pack : SoundPack::all()) {
        if (pack.id != "soft") {
            // Soft has to be quieter on average than each other pack; single sounds may still
            // differ.
            EXPECT_LT(mean("soft"), mean(pack.id)) << pack.id;
        }
    }
}

}  // namespace
}  // namespace brimlatch
