/*
 * Checks how sound names are formed and how they are turned into files. Packs build their names
 * from an id and an event, and the catalog looks those names up in one folder. System sounds are
 * searched for in a list of theme folders taken from the XDG variables. The lookups run on
 * temporary folders with dummy files, so they depend on names and extensions, not on sound data.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Sound/SoundCatalog.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Makes the parent folders too, so a test can name a deep path in one call. The content is no real
// sound.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(SoundPackNames, resourcesAndTapsFollowThePackID) {
    const auto soft = *SoundPack::withID("soft");
    const auto chimes = *SoundPack::withID("chimes");
    const auto& classic = SoundPack::classic();
    // A pack's name is its id, a dash and the event, as in soft-start. Classic differs: it has no
    // start sound, and permission, question and failed all share "ask".
    EXPECT_EQ(soft.resource(SoundEvent::start), "soft-start");
    EXPECT_EQ(SoundPack::withID("pixel")->resource(SoundEvent::failed), "pixel-failed");
    EXPECT_EQ(classic.resource(SoundEvent::start), std::nullopt);
    EXPECT_EQ(classic.resource(SoundEvent::permission), "ask");
    EXPECT_EQ(classic.resource(SoundEvent::question), "ask");
    EXPECT_EQ(classic.resource(SoundEvent::failed), "ask");
    EXPECT_EQ(classic.resource(SoundEvent::done), "done");
    EXPECT_EQ(chimes.tapResource(), "chimes-tap");
    EXPECT_EQ(classic.tapResource(), "tap");
    // Classic is known by all three fields, not by its id alone.
    SoundPack lookalike{"classic", "Classic", "Another set"};
    EXPECT_EQ(lookalike.resource(SoundEvent::start), "classic-start");
}

TEST(SoundPackNames, theSevenPacksInTheirOrder) {
    std::vector<std::string> ids;
    for (const auto& pack : SoundPack::all()) {
        ids.push_back(pack.id);
    }
    // The order is part of what is checked, not just the membership.
    EXPECT_EQ(ids, (std::vector<std::string>{"marimba", "kalimba", "chimes", "show", "soft",
                                             "pixel", "classic"}));
    EXPECT_EQ(SoundPack::marimba().title, "Marimba");
    EXPECT_EQ(SoundCatalog::classic(), (std::vector<std::string>{"ask", "done", "tap"}));
}

TEST(SoundCatalogPackSounds, sixPairsWithoutClassic) {
    // Seven packs less classic leave six, still in pack order, with marimba first and pixel last.
    auto sounds = SoundCatalog::packSounds(SoundEvent::done);
    ASSERT_EQ(sounds.size(), 6u);
    EXPECT_EQ(sounds.front().pack.id, "marimba");
    EXPECT_EQ(sounds.front().name, "marimba-done");
    EXPECT_EQ(sounds.back().pack.id, "pixel");
    EXPECT_EQ(sounds.back().name, "pixel-done");
    for (const auto& sound : sounds) {
        EXPECT_NE(sound.pack, SoundPack::classic());
    }
}

TEST(SoundCatalogURL, cafFirstThenWavThenNothing) {
    TempFolder folder;
    // The .wav file is made first, alone, to show the fallback; once the .caf file appears beside
    // it, the same name gives the .caf file.
    touch(folder / "marimba-done.wav");
    EXPECT_EQ(SoundCatalog::url("marimba-done", folder.path()), folder / "marimba-done.wav");
    touch(folder / "marimba-done.caf");
    EXPECT_EQ(SoundCatalog::url("marimba-done", folder.path()), folder / "marimba-done.caf");
    // A name with no file behind it and an empty name both give nothing, not a path that does not
    // exist.
    EXPECT_EQ(SoundCatalog::url("marimba-tap", folder.path()), std::nullopt);
    EXPECT_EQ(SoundCatalog::url("", folder.path()), std::nullopt);
}

TEST(SoundCatalogSystem, themeSoundsSortedOnceAndOnlyPlayableKinds) {
    TempFolder home;
    TempFolder shared;
    // The name zap exists in both roots, under different themes and extensions, to test merging
    // and search order.
    touch(home / "sounds/mine/stereo/zap.wav");
    touch(shared / "sounds/freedesktop/stereo/bell.oga");
    touch(shared / "sounds/freedesktop/stereo/Glass.ogg");
    touch(shared / "sounds/freedesktop/stereo/zap.oga");
    touch(shared / "sounds/freedesktop/stereo/alarm.flac");
    touch(shared / "sounds/freedesktop/stereo/readme.txt");
    touch(shared / "sounds/freedesktop/index.theme");
    std::vector<fs::path> folders{home / "sounds", shared / "sounds", shared / "missing"};
    // The sort goes by character code, so the capital G of Glass comes before alarm. The two zap
    // files give one entry, while the .flac, .txt and .theme files give none. The missing third
    // folder is passed over without an error.
    EXPECT_EQ(SoundCatalog::system(folders),
              (std::vector<std::string>{"Glass", "alarm", "bell", "zap"}));
    // The first folder in search order answers for a name.
    EXPECT_EQ(SoundCatalog::systemURL("zap", folders), home / "sounds/mine/stereo/zap.wav");
    EXPECT_EQ(SoundCatalog::systemURL("bell", folders),
              shared / "sounds/freedesktop/stereo/bell.oga");
    EXPECT_TRUE(SoundCatalog::system({shared / "missing"}).empty());
}

TEST(SoundCatalogSystem, onlyPlainNamesAreLookedUp) {
    TempFolder folder;
    // The file really exists at a/b/bell.wav, so a lookup that merely joined the name to the
    // folder would find it.
    touch(folder / "sounds/a/b/bell.wav");
    for (const char* name : {"", ".", "..", "a/b/bell", "../../etc/passwd"}) {
        SCOPED_TRACE(name);
        // A name with a slash in it, a dot name or an empty one is refused, so a lookup cannot be
        // steered to a path of the caller's choosing.
        EXPECT_EQ(SoundCatalog::systemURL(name, {folder / "sounds"}), std::nullopt);
    }
}

TEST(SoundCatalogSystem, theFoldersFollowTheXDGVariables) {
    testing::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", "/data/home");
    // The relative entry in the middle is dropped, and the absolute ones around it keep their
    // order behind the home folder.
    environment.set("XDG_DATA_DIRS", "/one:relative:/two");
    EXPECT_EQ(SoundCatalog::systemFolders(),
              (std::vector<fs::path>{"/data/home/sounds", "/one/sounds", "/two/sounds"}));
}

}  // namespace
}  // namespace brimlatch
