// Characters loaded from folders: their order, the folders that are
// skipped and why, the manifest's forms, the mood fallbacks and the
// resolution of the stored companion id.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Characters/Companions/CharacterCatalog.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/Companions/CharacterFixtures.hpp"

namespace brimlatch {
namespace {

using testing::manifest;
using testing::TempFolder;
using testing::writeText;

// Keeps the list's order, so comparing the result checks the order as well as which characters
// were loaded.
std::vector<std::string> ids(const std::vector<NotchCharacter>& characters) {
    std::vector<std::string> result;
    for (const auto& c : characters) {
        result.push_back(c.id);
    }
    return result;
}

// A manifest that fails to decode is reported with its reason, and an empty one is returned so
// that the test goes on without reading an empty optional.
CharacterManifest decoded(const std::string& text) {
    std::string reason;
    const auto result = CharacterManifest::decode(text, &reason);
    EXPECT_TRUE(result) << reason;
    return result.value_or(CharacterManifest{});
}

TEST(CharacterCatalog,
     knownIdsTakeTheirPlaceAndOthersFollowByIdWhileReservedAndRestlessFoldersAreSkipped) {
    TempFolder folder;
    // Written out of order on purpose: "wick" and "oko" come first, then the rest by id, with
    // ".hidden" ahead of "alpha" because a dot sorts before letters. "usage" is a reserved id and
    // is left out despite its valid manifest.
    for (const char* id : {"zeta", "oko", "alpha", "wick", "usage", ".hidden"}) {
        writeText(folder / id / "manifest.json", manifest({"resting"}));
    }
    // This one has a mood but no "resting", so it is skipped; the next is a file lying directly in
    // the folder, not a character's folder.
    writeText(folder / "quiz" / "manifest.json", manifest({"question"}));
    writeText(folder / "stray.json", manifest({"resting"}));
    EXPECT_EQ(ids(CharacterCatalog::load(folder.path())),
              (std::vector<std::string>{"wick", "oko", ".hidden", "alpha", "zeta"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(CharacterCatalog::load(folder / "missing").empty());
}

TEST(CharacterCatalog, aBrokenCharacterIsSkippedWithOneLineNamingItWhileTheRestLoad) {
    struct Case {
        const char* name;
        std::string manifest;
    };
    const std::string good = manifest({"resting"});
    // Nearly every case spoils one thing in its manifest. "none" is the exception: its manifest is
    // good and its reserved name alone keeps it out. "badUnusedMood" shows that a mood outside the
    // known ones is still checked, so a fault there rejects the whole character.
    const std::vector<Case> cases{
        {"notJSON", "{ name: Wick"},
        {"noName",
         R"({"credit": "c", "frameWidth": 8, "frameHeight": 8, "animations": {"resting": {"file": "a.png", "frames": 1, "fps": 1}}})"},
        {"wrongWidthType",
         R"({"name": "n", "credit": "c", "frameWidth": "8", "frameHeight": 8, "animations": {"resting": {"file": "a.png", "frames": 1, "fps": 1}}})"},
        {"fractionalFrames",
         R"({"name": "n", "credit": "c", "frameWidth": 8, "frameHeight": 8, "animations": {"resting": {"file": "a.png", "frames": 1.5, "fps": 1}}})"},
        {"stepWithoutFile",
         R"({"name": "n", "credit": "c", "frameWidth": 8, "frameHeight": 8, "animations": {"resting": {"sequence": [{"frames": 1, "fps": 1}]}}})"},
        {"badLoop",
         R"({"name": "n", "credit": "c", "frameWidth": 8, "frameHeight": 8, "animations": {"resting": {"file": "a.png", "frames": 1, "fps": 1, "loop": "yes"}}})"},
        {"badUnusedMood",
         R"({"name": "n", "credit": "c", "frameWidth": 8, "frameHeight": 8, "animations": {"resting": {"file": "a.png", "frames": 1, "fps": 1}, "dance": {"fps": 1}}})"},
        {"largeWithoutHeight",
         R"({"name": "n", "credit": "c", "frameWidth": 8, "frameHeight": 8, "animations": {"resting": {"file": "a.png", "frames": 1, "fps": 1}}, "large": {"frameWidth": 16, "animations": {}}})"},
        {"noResting", manifest({"alert"})},
        {"none", good},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        // The case's name becomes the folder's name, which is how its diagnostic line is found
        // later.
        writeText(folder / c.name / "manifest.json", c.manifest);
    }
    writeText(folder / "fine" / "manifest.json", good);
    std::filesystem::create_directories(folder / "noManifest");
    std::filesystem::create_directories(folder / "fifo");
    // Opening a named pipe for reading normally blocks until a writer appears, and none does here.
    // Loading must reject it without waiting, or the test would hang.
    ASSERT_EQ(::mkfifo((folder / "fifo" / "manifest.json").c_str(), 0600), 0);
    // The closing brace is cut off and put back after a padding field, so the text stays valid
    // JSON and only its size is wrong. The padding alone is as long as the limit, so the whole is
    // over it.
    writeText(folder / "huge" / "manifest.json",
              good.substr(0, good.size() - 1) + ", \"pad\": \"" +
                  std::string(CharacterCatalog::manifestLimit, 'x') + "\"}");

    std::vector<std::string> lines;
    // The sink gets a view, so each line is copied into a string of its own. The old sink is put
    // back right after loading, before `lines` goes out of scope, because the lambda holds it by
    // reference.
    const auto old = setDiagnosticSink([&](std::string_view line) { lines.emplace_back(line); });
    const auto loaded = CharacterCatalog::load(folder.path());
    setDiagnosticSink(old);

    EXPECT_EQ(ids(loaded), std::vector<std::string>{"fine"});
    std::vector<std::string> skipped{"noManifest", "fifo", "huge"};
    for (const auto& c : cases) {
        skipped.push_back(c.name);
    }
    // Three folders made by hand and ten cases give thirteen lines. Together with one match per
    // name below, this shows that "fine" was loaded without a line.
    EXPECT_EQ(lines.size(), skipped.size());
    for (const auto& name : skipped) {
        const auto mentions = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            // The slash before and the space after pin the whole folder name, so a name that is
            // part of a longer one cannot match.
            return l.find("/" + name + " ") != std::string::npos &&
                   l.find("reason=") != std::string::npos;
        });
        EXPECT_EQ(mentions, 1) << name;
    }
}

TEST(CharacterCatalog, moodsFallBackAlongTheirChainsInTheBaseArtOnly) {
    NotchCharacter two{"two", decoded(manifest({"resting", "alert"})), {}};
    // Only the large art has a "question" here. The expected fallback of question to alert shows
    // that the large art is not consulted.
    two.manifest.large = CharacterArt{16, 16, {{"question", MoodAnimation{}}}};
    // Question tries alert before resting. Failed goes to resting although alert is there, so
    // alert is not on its chain.
    const std::vector<std::pair<CharacterMood, CharacterMood>> expected{
        {CharacterMood::resting, CharacterMood::resting},
        {CharacterMood::active, CharacterMood::resting},
        {CharacterMood::alert, CharacterMood::alert},
        {CharacterMood::question, CharacterMood::alert},
        {CharacterMood::celebrating, CharacterMood::resting},
        {CharacterMood::failed, CharacterMood::resting}};
    for (const auto& [asked, played] : expected) {
        EXPECT_EQ(two.animatedMood(asked), played) << rawValue(asked);
    }
    const NotchCharacter restingOnly{"one", decoded(manifest({"resting"})), {}};
    EXPECT_EQ(restingOnly.animatedMood(CharacterMood::question), CharacterMood::resting);
    // Without a single animation even resting finds nothing, so callers have to handle an empty
    // result.
    NotchCharacter empty{"zero", CharacterManifest{}, {}};
    EXPECT_FALSE(empty.animatedMood(CharacterMood::resting));
    EXPECT_FALSE(empty.animation(CharacterMood::alert));
}

TEST(CharacterManifest, theInlineAndSequenceFormsReadAsTheirStepsWithIntroAndLoop) {
    // Mixes the accepted forms: a whole number written as 32.0 is fine, unlike the 1.5 frames
    // rejected above, and a null intro or loop counts as left out.
    const auto read = decoded(R"({"name": "n", "credit": "c", "frameWidth": 32, "frameHeight": 32.0,
      "scale": 1.5, "smooth": false,
      "animations": {
        "resting": {"file": "r.png", "frames": 4, "fps": 8, "plays": 3},
        "alert": {"sequence": [{"file": "a.png", "frames": 2, "fps": 4, "plays": 2}],
                  "file": "ignored.png", "frames": 9, "fps": 9,
                  "intro": [{"file": "i.png", "frames": 3, "fps": 10}], "loop": false},
        "question": {"sequence": []},
        "active": {"file": "x.png", "frames": 1, "fps": 1, "intro": null, "loop": null}}})");
    const auto& resting = read.animations.at("resting");
    // The inline form is read as one step that plays once; its "plays": 3 has no effect.
    EXPECT_EQ(resting.steps, (std::vector<AnimationStep>{{"r.png", 4, 8, 1}}));
    EXPECT_TRUE(resting.intro.empty());
    EXPECT_TRUE(resting.loops);
    const auto& alert = read.animations.at("alert");
    // When both forms are present the sequence wins and the inline file, frames and fps are
    // ignored. Inside a sequence "plays" does count, here 2, and a step without it, like the
    // intro's, gets 1.
    EXPECT_EQ(alert.steps, (std::vector<AnimationStep>{{"a.png", 2, 4, 2}}));
    EXPECT_EQ(alert.intro, (std::vector<AnimationStep>{{"i.png", 3, 10, 1}}));
    EXPECT_FALSE(alert.loops);
    EXPECT_TRUE(read.animations.at("question").steps.empty());
    EXPECT_TRUE(read.animations.at("active").loops);
    EXPECT_EQ(read.frameHeight, 32);
    EXPECT_EQ(read.scale, 1.5);
    EXPECT_EQ(read.smooth, false);

    // A "resting" with an empty sequence still admits the character.
    TempFolder folder;
    writeText(
        folder / "blank" / "manifest.json",
        R"({"name": "n", "credit": "c", "frameWidth": 8, "frameHeight": 8, "animations": {"resting": {"sequence": []}}})");
    EXPECT_EQ(ids(CharacterCatalog::load(folder.path())), std::vector<std::string>{"blank"});
}

TEST(MoodAnimation, oneOnceThroughCountsTheIntroAndTheStepsUnlessTheyLoopAfterAnIntro) {
    MoodAnimation animation;
    animation.intro = {{"i.png", 2, 10, 1}};
    animation.steps = {{"s.png", 4, 8, 1}};
    // Steps that loop after an intro have no end, so only the intro counts: 2 frames at 10 fps is
    // 0.2 s.
    EXPECT_NEAR(animation.onceDuration(), 0.2, 1e-12);
    animation.loops = false;
    // Once the steps no longer loop they are added: 0.2 s plus 4 frames at 8 fps, 0.5 s, is 0.7 s.
    EXPECT_NEAR(animation.onceDuration(), 0.7, 1e-12);
    animation.steps.push_back({"still.png", 5, 0, 3});
    // A step at 0 fps adds no time, where dividing by its rate would have given infinity.
    EXPECT_NEAR(animation.onceDuration(), 0.7, 1e-12);
    animation.steps.push_back({"twice.png", 2, 4, 2});
    // Two plays of 2 frames at 4 fps add 1 s.
    EXPECT_NEAR(animation.onceDuration(), 1.7, 1e-12);
    MoodAnimation plain;
    plain.steps = {{"s.png", 4, 8, 0}};
    EXPECT_NEAR(plain.onceDuration(), 0.5, 1e-12) << "plays below 1 count once";
    MoodAnimation endless;
    endless.steps = {{"s.png", 4, 8, 2000000000}};
    // Four frames played two billion times are 8e9 frames, too many for a 32-bit int; at 8 fps
    // they last 1e9 s.
    EXPECT_NEAR(endless.onceDuration(), 1e9, 1) << "plays × frames beyond an int";
}

TEST(CharacterSettings, theStoredIdResolvesToItsCharacterElseWickElseTheFirst) {
    const auto make = [](const char* id) { return NotchCharacter{id, CharacterManifest{}, {}}; };
    // "wick" is second here, so falling back to it can be told apart from falling back to the
    // first.
    const std::vector<NotchCharacter> withWick{make("bit"), make("wick"), make("glim")};
    const std::vector<NotchCharacter> withoutWick{make("bit"), make("glim")};
    struct Case {
        const char* id;
        const std::vector<NotchCharacter>* list;
        const char* expected;
    };
    const std::vector<NotchCharacter> none;
    // An empty or unknown id falls back to "wick", then to the first in the list. "none" and
    // "usage" give no character even though "wick" is there, and an empty list has nothing to
    // give.
    const Case cases[] = {{"", &withWick, "wick"},      {"glim", &withWick, "glim"},
                          {"gone", &withWick, "wick"},  {"", &withoutWick, "bit"},
                          {"none", &withWick, nullptr}, {"usage", &withWick, nullptr},
                          {"", &none, nullptr}};
    for (const auto& c : cases) {
        const auto* found = CharacterSettings::resolve(c.id, *c.list);
        // Null on either side becomes the same placeholder text, so a missing character is
        // compared without being dereferenced.
        EXPECT_EQ(found ? found->id : "<nothing>", c.expected ? c.expected : "<nothing>") << c.id;
    }
}

}  // namespace
}  // namespace brimlatch
