// Theme sounds in Ogg Vorbis and FLAC: decoded once off the main thread,
// then played and replayed like our own files.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>

#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "Sound/SoundPlayer.hpp"
#include "Sound/SoundSettings.hpp"
#include "Sound/ThemeSoundDecoder.hpp"
#include "Sound/WavInfo.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ManualMainActor;
using testing::TempFolder;

/// A tone of `seconds` in the format libsndfile writes for `format`.
void writeTone(const fs::path& file, int format, double seconds, int channels = 1) {
    fs::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = channels;
    info.format = format;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    // A failed assertion returns from this helper only, so the calling test carries on without the
    // file. With no handle yet, the null argument asks libsndfile for its last general error.
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    // Frames are rounded down before they are multiplied by the channels, so the buffer holds
    // whole frames: 0.4 seconds in stereo is 8820 frames and 17640 samples.
    std::vector<float> samples(static_cast<std::size_t>(seconds * info.samplerate) * channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.5f * static_cast<float>(std::sin(i * 0.1));
    }
    // This call counts frames, not samples, hence the division by channels.
    sf_writef_float(sound, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(sound);
}

// Keeps the paths it is asked to open and one running total of plays. The sounds it hands out
// share that total by reference, so they must not outlive it.
class CountingOutput : public SoundOutput {
  public:
    class Quiet : public Sound {
      public:
        explicit Quiet(int& plays) : plays_(plays) {}
        void setVolume(double) override {}
        void play() override { ++plays_; }
        void stop() override {}
        // Reports idle even after play, so a replay never depends on an earlier sound having
        // ended.
        bool isPlaying() const override { return false; }

      private:
        int& plays_;
    };
    std::shared_ptr<Sound> open(const fs::path& file, const WavInfo&) override {
        files.push_back(file);
        return std::make_shared<Quiet>(plays);
    }
    std::vector<fs::path> files;
    int plays = 0;
};

// The done event is set to the system sound "chime", so a test decides what happens by the chime
// file it writes. The last path given to the player is the folder for decoded copies.
struct ThemeSoundTest : ::testing::Test {
    ThemeSoundTest() { settings.setChoice(SoundChoice::system("chime"), SoundEvent::done); }
    ManualMainActor actor;
    TempFolder folder;
    fs::path theme = folder / "sounds/freedesktop/stereo";
    UserDefaults defaults;
    SoundSettings settings{defaults};
    std::shared_ptr<CountingOutput> output = std::make_shared<CountingOutput>();
    SoundPlayer player{
        settings, output, {folder / "ours", {folder / "sounds"}, folder / "decoded"}};
};

TEST_F(ThemeSoundTest, oggAndFlacAreDecodedOnceThenPlayedAndReplayed) {
    for (auto [extension, format] : {std::pair{".oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                     std::pair{".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        SCOPED_TRACE(extension);
        TempFolder local;
        writeTone(local / (std::string("chime") + extension), format, 0.4, 2);
        // Each format gets a new player and folder, so the second pass cannot reuse the first
        // one's cached sound or decoded file. Here the file lies directly in the theme root,
        // without the freedesktop/stereo folders.
        SoundPlayer player(settings, output, {local / "ours", {local.path()}, local / "decoded"});
        output->files.clear();
        output->plays = 0;
        player.play(SoundEvent::done);
        // The request returns before decoding is done. Draining the background work finishes the
        // decode and then starts the sound.
        EXPECT_EQ(output->plays, 0);
        actor.drainBackground();
        // The output is handed the decoded WAV and never the compressed original.
        ASSERT_EQ(output->files, std::vector<fs::path>{local / "decoded/chime.wav"});
        EXPECT_EQ(output->plays, 1);
        // The folder is open to its owner alone, and the copy inside it can only be read and
        // written by the owner.
        EXPECT_EQ(fs::status(local / "decoded").permissions() & fs::perms::all,
                  fs::perms::owner_all);
        EXPECT_EQ(fs::status(local / "decoded/chime.wav").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        auto reading = WavInfo::read(local / "decoded/chime.wav");
        ASSERT_TRUE(reading.info) << reading.refusal;
        EXPECT_EQ(reading.info->channels, 2);
        EXPECT_NEAR(reading.info->duration(), 0.4, 0.01);
        auto gap = std::chrono::duration<double>(player.previewGap(SoundChoice::system("chime")));
        // 0.4 seconds of sound plus the 0.25 second pause; the tolerance allows for small length
        // differences after decoding.
        EXPECT_NEAR(gap.count(), 0.65, 0.01);
        player.play(SoundEvent::done);
        actor.drainBackground();
        // Still one open after two plays, so the replay used the sound already held.
        EXPECT_EQ(output->files.size(), 1u);
        EXPECT_EQ(output->plays, 2);
    }
}

TEST_F(ThemeSoundTest, aDecodeThatEndsAfterAnotherSoundDoesNotPlayLate) {
    writeTone(theme / "chime.oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.3);
    fs::create_directories(folder / "ours");
    // The temporary stream creates an empty file, which is enough for the lookup to find it.
    std::ofstream(folder / "ours/marimba-permission.wav");  // refused, but asked for
    player.play(SoundEvent::done);
    // This later request makes no sound, but it still replaces the waiting one. When the decode
    // ends, the done sound is no longer wanted and stays silent.
    player.play(SoundEvent::permission);
    actor.drainBackground();
    EXPECT_EQ(output->plays, 0);
    // No draining is needed this time: the finished decode was kept, so the sound plays at once.
    player.play(SoundEvent::done);
    EXPECT_EQ(output->plays, 1);
}

TEST_F(ThemeSoundTest, anUndecodableFileSaysWhyAndIsTriedAgain) {
    fs::create_directories(theme);
    std::ofstream(theme / "chime.oga") << "not a sound at all";
    std::vector<std::string> lines;
    auto old = setDiagnosticSink([&lines](std::string_view line) { lines.emplace_back(line); });
    // Two attempts show that a failure is not remembered; each one reports its reason again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        player.play(SoundEvent::done);
        actor.drainBackground();
    }
    // Put back before the assertion below, which can leave the test early while the sink still
    // refers to the local vector.
    setDiagnosticSink(old);
    std::string expected = "sound: cannot play " + (theme / "chime.oga").string() +
                           ": an encoding that cannot be played";
    // Only the start of each line is compared, so further detail may follow the reason.
    ASSERT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const auto& line) { return line.rfind(expected, 0) == 0; }),
              2);
    EXPECT_EQ(output->plays, 0);
    // A failed decode must leave no file behind that could be taken for a finished copy.
    EXPECT_FALSE(fs::exists(folder / "decoded/chime.wav"));
}

TEST(ThemeSoundDecoding, moreThanTwoChannelsIsRefused) {
    TempFolder folder;
    writeTone(folder / "wide.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.1, 4);
    // Calls the decoder directly, so no player or background work is involved. The refusal names
    // the channel count found in the file, and no wave is returned.
    auto result = ThemeSoundDecoder::decode(folder / "wide.flac", folder / "decoded");
    EXPECT_FALSE(result.wave);
    EXPECT_EQ(result.refusal, "4 channels");
}

}  // namespace
}  // namespace brimlatch
