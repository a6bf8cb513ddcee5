#include <gtest/gtest.h>

#include <ctime>

#include "Core/Visibility/PrivacyGuard.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "Sound/SoundPlayer.hpp"
#include "Sound/SoundSettings.hpp"
#include "Sound/WavInfo.hpp"
#include "tests/Sound/WaveFixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using testing::ManualMainActor;
using testing::TempFolder;
using testing::WaveSpec;
using testing::writeWave;

/// An output that writes down what it is asked to do.
class RecordingOutput : public SoundOutput {
  public:
    // Writes its play and stop calls into the log of the output that opened it. It holds that
    // output by plain reference, so a sound must not outlive it.
    class Recorded : public Sound {
      public:
        Recorded(RecordingOutput& owner, std::string name)
            : owner_(owner), name_(std::move(name)) {}
        void setVolume(double volume) override { volume_ = volume; }
        void play() override {
            playing_ = true;
            // to_string gives six decimals and the first four characters are kept, so 0.7 logs as
            // 0.70 and 1.0 as 1.00. A negative volume would keep its sign and log as -0.3, so it
            // cannot pass for 0.00.
            owner_.log.push_back("play " + name_ + " " + std::to_string(volume_).substr(0, 4));
        }
        void stop() override {
            playing_ = false;
            owner_.log.push_back("stop " + name_);
        }
        bool isPlaying() const override { return playing_; }
        /// The sound reached its end.
        void finish() { playing_ = false; }

      private:
        RecordingOutput& owner_;
        std::string name_;
        // Starts below any volume the tests expect, so a play without an earlier setVolume would
        // log -1.0 and fail the comparison.
        double volume_ = -1;
        bool playing_ = false;
    };

    std::shared_ptr<Sound> open(const std::filesystem::path& file, const WavInfo&) override {
        auto name = file.stem().string();
        log.push_back("open " + name);
        auto sound = std::make_shared<Recorded>(*this, name);
        // Only a weak pointer is kept, so the recorder never prolongs a sound's life. Opening the
        // same name again replaces the entry.
        opened[name] = sound;
        return sound;
    }

    /// Lets every sound end as if it had played through.
    void finishAll() {
        for (auto& [name, sound] : opened) {
            // A sound that has already been released is skipped. Finishing writes nothing to the
            // log, unlike stop, so tests can tell a natural end from a cut.
            if (auto live = sound.lock()) {
                live->finish();
            }
        }
    }

    std::vector<std::string> log;
    std::map<std::string, std::weak_ptr<Recorded>> opened;
};

// Takes the current local date, replaces hour and minute, and keeps the current seconds.
std::chrono::system_clock::time_point localTime(int hour, int minute) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    // Minus one makes mktime work out daylight saving for the requested time. The flag copied from
    // the present moment could be wrong for that hour and shift the result.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Members are built in the order they are declared and destroyed in reverse, so settings, output
// and the two paths must stay above the player that takes them. The constructor body runs last, so
// the WAV files are written after the player exists.
struct SoundPlayerTest : ::testing::Test {
    SoundPlayerTest() {
        actor.setWallNow(localTime(12, 0));
        // 8000 frames a second of 16-bit mono: 16000 bytes a second.
        for (const char* name : {"marimba-permission", "marimba-done", "marimba-tap",
                                 "chimes-permission", "chimes-done", "ask", "done", "tap"}) {
            writeWave(sounds / (std::string(name) + ".wav"), {.seconds = 0.5});
        }
        // The two kalimba lengths differ from each other and from the 0.5 seconds used above, so a
        // delay taken from the wrong file would show.
        writeWave(sounds / "kalimba-permission.wav", {.seconds = 0.8});
        writeWave(sounds / "kalimba-done.wav", {.seconds = 0.2});
        // The player is given only the theme root, so finding "bell" depends on its lookup
        // reaching into freedesktop/stereo.
        writeWave(theme / "freedesktop/stereo/bell.wav", {.seconds = 0.3});
        player.privacy = privacy;
    }

    std::vector<std::string> takeLog() { return std::exchange(output->log, {}); }

    ManualMainActor actor;
    TempFolder folder;
    std::filesystem::path sounds = folder / "Sounds";
    std::filesystem::path theme = folder / "theme";
    UserDefaults defaults;
    SoundSettings settings{defaults};
    std::shared_ptr<PrivacyGuard> privacy =
        std::make_shared<PrivacyGuard>(defaults, nullptr, [] { return false; });
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    SoundPlayer player{settings, output, {sounds, {theme}}};
};

TEST_F(SoundPlayerTest, anEventPlaysItsPackSoundAtTheSetVolume) {
    settings.setVolume(0.5);
    player.play(SoundEvent::done);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"open marimba-done", "play marimba-done 0.50"}));
    // The done sound still counts as playing here, yet the next log holds no stop: one event's
    // sound does not cut off another's.
    settings.setChoice(SoundChoice::system("bell"), SoundEvent::failed);
    player.play(SoundEvent::failed);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"open bell", "play bell 0.50"}));
    // A new session is silent by default.
    player.play(SoundEvent::start);
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(SoundPlayerTest, theVolumeIsClampedWhenItPlays) {
    struct Case {
        double volume;
        const char* played;
    };
    for (auto c : {Case{1.4, "play marimba-done 1.00"}, Case{-0.3, "play marimba-done 0.00"},
                   Case{0.25, "play marimba-done 0.25"}}) {
        settings.setVolume(c.volume);
        player.play(SoundEvent::done);
        // Only the last entry is compared, because from the second case on the cached sound is
        // stopped and replayed without a new open.
        EXPECT_EQ(output->log.back(), c.played);
    }
}

TEST_F(SoundPlayerTest, soundOffSilencesEventsAndTheTapButNotAPackPreview) {
    settings.setEnabled(false);
    player.play(SoundEvent::done);
    player.play(InterfaceSound::tap);
    EXPECT_TRUE(takeLog().empty());
    player.preview(*SoundPack::withID("chimes"));
    // The first chimes sound lasts 500 ms and the pause adds 250 ms, so the second is due at 750
    // ms and one second is enough.
    actor.advance(1s);
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"open chimes-permission", "play chimes-permission 0.70",
                                        "open chimes-done", "stop chimes-permission",
                                        "play chimes-done 0.70"}));
}

TEST_F(SoundPlayerTest, quietHoursSilenceTheTapAndEvents) {
    settings.setQuietHoursEnabled(true);
    // The window runs from minute 660 to 780 and the fixture's clock stands at noon, minute 720,
    // so both requests fall inside it.
    settings.setQuietStartMinutes(11 * 60);
    settings.setQuietEndMinutes(13 * 60);
    player.play(InterfaceSound::tap);
    player.play(SoundEvent::permission);
    EXPECT_TRUE(takeLog().empty());
    settings.setQuietHoursEnabled(false);
    // The clock and the window are unchanged, so the sound returns because of the switch alone.
    player.play(InterfaceSound::tap);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"open marimba-tap", "play marimba-tap 0.70"}));
}

TEST_F(SoundPlayerTest, privacyModeSilencesTheTapOnly) {
    privacy->setManuallyOn(true);
    player.play(InterfaceSound::tap);
    EXPECT_TRUE(takeLog().empty());
    // The guard is still on. It holds back the tap, while an event plays at the normal volume.
    player.play(SoundEvent::permission);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"open marimba-permission",
                                                   "play marimba-permission 0.70"}));
}

TEST_F(SoundPlayerTest, theSecondPreviewSoundFollowsAfterTheFirstsDurationAndAPause) {
    player.preview(*SoundPack::withID("kalimba"));
    takeLog();
    // The permission sound lasts 800 ms and the pause is 250 ms, so the follow-up is due at 1050
    // ms. One millisecond earlier the log must still be empty.
    actor.advance(1049ms);
    EXPECT_TRUE(takeLog().empty());
    actor.advance(1ms);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"open kalimba-done", "stop kalimba-permission",
                                                   "play kalimba-done 0.70"}));
    // 200 ms of sound plus the 250 ms pause. A sound that is missing or off counts as zero length,
    // which leaves the pause alone.
    EXPECT_EQ(player.previewGap(SoundChoice::builtIn("kalimba-done")), 450ms);
    EXPECT_EQ(player.previewGap(SoundChoice::builtIn("nothing-here")), 250ms);
    EXPECT_EQ(player.previewGap(SoundChoice::off()), 250ms);
}

TEST_F(SoundPlayerTest, anEventInsideTheGapCutsThePreviewShort) {
    // Counted before the preview starts, so the later comparison proves that the pending timer was
    // removed and not merely ignored when it fired.
    auto timers = actor.activeTimerCount();
    player.preview(*SoundPack::withID("chimes"));
    takeLog();
    actor.advance(300ms);
    player.play(SoundEvent::done);
    EXPECT_EQ(actor.activeTimerCount(), timers);
    actor.advance(2s);
    // The preview is stopped before the event's file is opened, whereas a preview's own follow-up
    // is opened first and then stops its predecessor.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"stop chimes-permission", "open marimba-done",
                                                   "play marimba-done 0.70"}));
}

TEST_F(SoundPlayerTest, withSoundOffAnEventLeavesARunningPreviewAlone) {
    settings.setEnabled(false);
    player.preview(*SoundPack::withID("chimes"));
    actor.advance(300ms);
    // With sound off the event has to give up before it touches the preview. Cancelling first
    // would lose chimes-done from the log below.
    player.play(SoundEvent::done);
    actor.advance(2s);
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"open chimes-permission", "play chimes-permission 0.70",
                                        "open chimes-done", "stop chimes-permission",
                                        "play chimes-done 0.70"}));
}

TEST_F(SoundPlayerTest, onlyTheLastOfTwoQuickPreviewsFollowsWithItsDoneSound) {
    player.preview(*SoundPack::withID("chimes"));
    actor.advance(100ms);
    player.preview(SoundPack::marimba());
    // The second preview starts at 100 ms, well before the first one's follow-up at 750 ms, so
    // chimes-done is never opened. Three seconds cover both delays.
    actor.advance(3s);
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"open chimes-permission", "play chimes-permission 0.70",
                                        "open marimba-permission", "stop chimes-permission",
                                        "play marimba-permission 0.70", "open marimba-done",
                                        "stop marimba-permission", "play marimba-done 0.70"}));
}

TEST_F(SoundPlayerTest, aChoicePreviewResolvesThePackAndCancelsAPendingOne) {
    settings.setPack(SoundPack::classic());
    player.preview(SoundPack::marimba());
    // The selected pack is classic, so the pack choice resolves to the file "done" and not to
    // marimba-done, although a marimba preview is running.
    player.preview(SoundChoice::pack(), SoundEvent::done);
    // Classic has no start sound, so this request resolves to off. It logs nothing and does not
    // stop the "done" preview.
    player.preview(SoundChoice::pack(), SoundEvent::start);
    actor.advance(3s);
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"open marimba-permission", "play marimba-permission 0.70",
                                        "open done", "stop marimba-permission", "play done 0.70"}));
}

TEST_F(SoundPlayerTest, aReplayRestartsTheOneCachedSound) {
    player.play(SoundEvent::done);
    player.play(SoundEvent::done);
    // Ends the sound without a log entry, so the third play finds it idle and needs no stop first.
    // The second play found it still running and had to stop it.
    output->finishAll();
    player.play(SoundEvent::done);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"open marimba-done", "play marimba-done 0.70",
                                                   "stop marimba-done", "play marimba-done 0.70",
                                                   "play marimba-done 0.70"}));
}

TEST_F(SoundPlayerTest, aMissingFileIsLookedForAgainOnEveryRequest) {
    std::vector<std::string> lines;
    // The sink writes into a local vector, so the previous sink must be put back before the test
    // returns.
    auto old = setDiagnosticSink([&lines](std::string_view line) { lines.emplace_back(line); });
    settings.setPack(*SoundPack::withID("pixel"));
    player.play(SoundEvent::done);
    player.play(SoundEvent::done);
    EXPECT_TRUE(takeLog().empty());
    // Two requests give two lines: a miss is not remembered. That is what lets the file written
    // further down play without rebuilding the player.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sound: missing built-in pixel-done"), 2);
    // A name made of path segments ends as a missing system sound, and the line repeats it
    // unchanged.
    settings.setChoice(SoundChoice::system("../../etc/passwd"), SoundEvent::done);
    player.play(SoundEvent::done);
    EXPECT_EQ(lines.back(), "sound: missing system sound ../../etc/passwd");
    settings.setChoice(SoundChoice::pack(), SoundEvent::done);
    writeWave(sounds / "pixel-done.wav");
    player.play(SoundEvent::done);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"open pixel-done", "play pixel-done 0.70"}));
    EXPECT_EQ(lines.back(), "sound: playing pixel-done at 0.70");
    setDiagnosticSink(old);
}

}  // namespace
}  // namespace brimlatch
