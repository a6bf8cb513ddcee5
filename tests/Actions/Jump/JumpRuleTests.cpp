/*
 * Tests jump rules from template to opened link. A rule fills its URL template from a session or
 * gives no URL; JumpRuleStore picks a rule by bundle identifier and keeps the list in UserDefaults
 * as JSON, including elements it can't read. The last fixture registers a real scheme handler in a
 * temporary home and checks both that a filled URL arrives there unchanged and that the desktop
 * knows which schemes have a handler. The store tests share one defaults object between stores,
 * which stands for a restart of the application.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "Actions/Jump/JumpRule.hpp"
#include "Actions/Jump/JumpRuleStore.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Core/Session/Session.hpp"
#include "Platform/Desktop/DesktopWorkspace.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"

using namespace brimlatch;

namespace {

// The defaults give a session with a device and no process identifier, so a template with {pid}
// can't be filled unless the test passes one.
Session sessionIn(std::string folder, std::optional<std::string> tty = "pts/4",
                  std::optional<std::int64_t> pid = std::nullopt) {
    Session session;
    session.id = "claude:abc";
    session.cwd = std::move(folder);
    session.terminal.tty = std::move(tty);
    session.terminal.ownerPID = pid;
    return session;
}

JumpRule ruleFor(std::string bundleID, std::string urlTemplate, bool enabled = true) {
    JumpRule rule;
    rule.bundleID = std::move(bundleID);
    rule.urlTemplate = std::move(urlTemplate);
    rule.isEnabled = enabled;
    return rule;
}

// A template gives a URL only if each placeholder it mentions has a value, the scheme is literal
// text other than file, and the result is valid. A value missing from the session matters only
// when it is mentioned: without a device, the template with {tty} fails while the one with just
// {cwd} still works.
TEST(JumpRuleURL, FillsPlaceholdersAndRefusesWhatCouldRedirectTheURL) {
    const auto proj = sessionIn("/home/a/my proj");
    const auto noTTY = sessionIn("/home/a/my proj", std::nullopt);
    const auto withPID = sessionIn("/w", "pts/1", 812);
    const auto unknownFolder = sessionIn("unknown");
    // The folder itself contains {tty}. It must come out as %7Btty%7D and not be filled in a
    // second pass, and its & = # must be encoded so that they can't start a new query item or a
    // fragment.
    const auto tricky = sessionIn("/a/x&y=1#z?{tty}", "pts/1");
    const auto accented = sessionIn("/a/é");
    // Of these characters, $ ( ) ; ' and * are percent-encoded, while ! , + @ and ~ pass through
    // unchanged.
    const auto shelly = sessionIn("/a/$(x);'y'*!z,+@~");
    struct Case {
        const char* name;
        const Session& session;
        std::string urlTemplate;
        std::optional<std::string> url;
    } cases[] = {
        {"both filled", proj, "myterm://focus?tty={tty}&dir={cwd}",
         "myterm://focus?tty=pts/4&dir=/home/a/my%20proj"},
        {"no device", noTTY, "myterm://focus?tty={tty}&dir={cwd}", std::nullopt},
        {"device not mentioned", noTTY, "myterm://focus?dir={cwd}",
         "myterm://focus?dir=/home/a/my%20proj"},
        {"pid", withPID, "myterm://p/{pid}", "myterm://p/812"},
        {"pid unknown", proj, "myterm://p/{pid}", std::nullopt},
        {"session keeps its colon", proj, "myterm://s/{session}", "myterm://s/claude:abc"},
        {"an unknown folder is no folder", unknownFolder, "myterm://f?dir={cwd}", std::nullopt},
        {"separators and braces encoded", tricky, "myterm://f?dir={cwd}&t={tty}",
         "myterm://f?dir=/a/x%26y%3D1%23z%3F%7Btty%7D&t=pts/1"},
        {"non-ASCII encoded byte by byte", accented, "myterm://f?dir={cwd}",
         "myterm://f?dir=/a/%C3%A9"},
        {"what a shell reads encoded", shelly, "myterm://f?dir={cwd}",
         "myterm://f?dir=/a/%24%28x%29%3B%27y%27%2A%21z,+@~"},
        {"repeated placeholder", proj, "myterm://{tty}/{tty}", "myterm://pts/4/pts/4"},
        {"folder alone as the URL", proj, "{cwd}", std::nullopt},
        {"placeholder in the scheme", proj, "my{tty}://x", std::nullopt},
        {"file scheme", proj, "file:///tmp/{tty}", std::nullopt},
        {"file scheme in capitals", proj, "FILE:///tmp/x", std::nullopt},
        {"no scheme", proj, "focus?tty={tty}", std::nullopt},
        {"invalid after filling", proj, "myterm://a b", std::nullopt},
        {"unknown placeholder left", proj, "myterm://{other}", std::nullopt},
        {"empty template", proj, "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto rule = ruleFor("x", c.urlTemplate);
        EXPECT_EQ(rule.url(c.session), c.url) << c.name;
    }
}

// A folder in the URL may be private, so everything after the scheme is replaced by an ellipsis,
// and a string without a scheme shows a question mark in its place.
TEST(JumpRuleURL, ALogSeesOnlyTheScheme) {
    EXPECT_EQ(redactedURL("myterm://focus?dir=/home/a"), "myterm://…");
    EXPECT_EQ(redactedURL("/no/scheme"), "?://…");
}

TEST(JumpRuleCoding, RoundTripsAndRequiresEveryMember) {
    auto rule = ruleFor("kitty", "k://{tty}", false);
    nlohmann::json j = rule;
    EXPECT_EQ(j.at("id"), rule.id.uuidString());
    EXPECT_EQ(j.at("isEnabled"), false);
    EXPECT_EQ(j.get<JumpRule>(), rule);
    // Each member is removed in turn from a copy of a valid object, so the throw can only come
    // from that one being absent. No member falls back to a default.
    for (const char* member : {"id", "bundleID", "urlTemplate", "isEnabled"}) {
        auto missing = j;
        missing.erase(member);
        EXPECT_ANY_THROW((void)missing.get<JumpRule>()) << member;
    }
    // A number is not taken for a boolean, so 1 in place of true makes the whole rule unreadable.
    auto wrongType = j;
    wrongType["isEnabled"] = 1;
    EXPECT_ANY_THROW((void)wrongType.get<JumpRule>());
}

class JumpRuleStoreTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    UserDefaults defaults;
};

// The search goes in list order and passes over rules that are disabled or have an empty template.
// Here "Kitty" is off, the first "kitty" has no template, "KITTY" is chosen, and the later "kitty"
// is never reached.
TEST_F(JumpRuleStoreTest, PicksTheFirstUsableRuleIgnoringLetterCase) {
    JumpRuleStore store(defaults);
    // This rule's bundle identifier equals the empty string looked up below, and that lookup must
    // still find nothing.
    store.add(JumpRule{.bundleID = "", .urlTemplate = "", .isEnabled = true});
    store.add(ruleFor("Kitty", "off://", false));
    store.add(ruleFor("kitty", ""));
    auto used = ruleFor("KITTY", "on://{tty}");
    store.add(used);
    store.add(ruleFor("kitty", "later://"));
    EXPECT_EQ(store.rule("kitty"), used);
    EXPECT_EQ(store.rule(""), std::nullopt);
    EXPECT_EQ(store.rule(std::nullopt), std::nullopt);
    EXPECT_EQ(store.rule("other"), std::nullopt);
}

TEST_F(JumpRuleStoreTest, SavesEveryChangeAndReloadsIt) {
    auto first = ruleFor("a", "a://");
    auto second = ruleFor("b", "b://");
    {
        JumpRuleStore store(defaults);
        int changes = 0;
        auto connection = store.changed().connect([&] { ++changes; });
        store.add(first);
        store.add(second);
        // The two nullopt arguments mean "leave as it is": only the enabled flag changes, as the
        // next two checks confirm.
        store.update(first.id, std::nullopt, std::nullopt, false);
        EXPECT_EQ(store.rules()[0].bundleID, "a");
        EXPECT_EQ(store.rules()[0].urlTemplate, "a://");
        // Setting an equal list does not notify, so the count stays at 3: two additions and one
        // update.
        store.setRules(store.rules());
        EXPECT_EQ(changes, 3);
        // An update for an identifier that no rule has is ignored and notifies nobody.
        store.update(UUID::random(), "nothing");
        EXPECT_EQ(changes, 3);
    }
    JumpRuleStore reloaded(defaults);
    first.isEnabled = false;
    EXPECT_EQ(reloaded.rules(), (std::vector{first, second}));

    // Removing an unknown identifier still rewrites the stored list.
    defaults.set(JumpRuleStore::rulesKey, nlohmann::json::array());
    // The store still holds its two rules in memory while the saved list was just emptied behind
    // its back, so a size of 2 below proves that remove wrote the list again.
    reloaded.remove(UUID::random());
    EXPECT_EQ(defaults.value(JumpRuleStore::rulesKey)->size(), 2u);
}

TEST_F(JumpRuleStoreTest, KeepsUnreadableElementsInTheirPlace) {
    auto good = ruleFor("a", "a://");
    auto other = ruleFor("b", "b://");
    // This object lacks isEnabled, so it can't be read as a rule, yet it must survive each save as
    // it stands.
    nlohmann::json lacking = {
        {"id", UUID::random().uuidString()}, {"bundleID", "c"}, {"urlTemplate", "c://"}};
    defaults.set(JumpRuleStore::rulesKey, nlohmann::json::array({good, lacking, other, "junk"}));

    JumpRuleStore store(defaults);
    EXPECT_EQ(store.rules(), (std::vector{good, other}));
    auto added = ruleFor("d", "d://");
    store.add(added);
    // Unreadable elements keep their positions among the good ones, and the new rule goes after
    // the last element, "junk", not after the last readable rule.
    EXPECT_EQ(*defaults.value(JumpRuleStore::rulesKey),
              nlohmann::json::array({good, lacking, other, "junk", added}));
    // Removing the first rule shifts the rest forward without disturbing their order.
    store.remove(good.id);
    EXPECT_EQ(*defaults.value(JumpRuleStore::rulesKey),
              nlohmann::json::array({lacking, other, "junk", added}));
    // The copy set aside is for a value that is not a list at all. Single bad elements stay in the
    // list, so nothing is put there.
    EXPECT_FALSE(defaults.hasValue(JumpRuleStore::unreadableKey));
}

TEST_F(JumpRuleStoreTest, CopiesAValueThatIsNoListAsideBeforeTheFirstSave) {
    defaults.set(JumpRuleStore::rulesKey, nlohmann::json{{"not", "a list"}});
    JumpRuleStore store(defaults);
    EXPECT_TRUE(store.rules().empty());
    // Loading alone leaves the stored value untouched. The copy is made at the first save, just
    // before that save would overwrite the only version of it.
    EXPECT_FALSE(defaults.hasValue(JumpRuleStore::unreadableKey));
    store.add(ruleFor("a", "a://"));
    EXPECT_EQ(*defaults.value(JumpRuleStore::unreadableKey), (nlohmann::json{{"not", "a list"}}));
    EXPECT_EQ(defaults.value(JumpRuleStore::rulesKey)->size(), 1u);
}

// The URL reaches the scheme's handler through the desktop's opener: a
// temporary home whose default handler for "myterm" writes its arguments.
class JumpRuleOpeningTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;  // its workers run the opener
    brimlatch::testing::TempHome home;
    brimlatch::testing::ScopedEnvironment environment;
    std::filesystem::path received = home / "received";

    void SetUp() override {
        environment.set("HOME", home.path().string());
        // These variables can steer the xdg tools towards a certain desktop or browser. Without
        // them the handler registered below decides.
        environment.unset("XDG_CURRENT_DESKTOP");
        environment.unset("DESKTOP_SESSION");
        environment.unset("BROWSER");
        // The opener hands URLs to scheme handlers only on a graphical
        // session; the handler itself never uses the display.
        if (std::getenv("DISPLAY") == nullptr)
            environment.set("DISPLAY", ":0");
        auto applications = home / ".local/share/applications";
        std::filesystem::create_directories(applications);
        auto script = home / "handler.sh";
        // The script writes to a temporary name and then renames it. A rename within one folder is
        // atomic, so waitForHandler, which polls for the final name, can't read a half-written
        // line.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << received.string()
                              << ".tmp'\nmv '" << received.string() << ".tmp' '"
                              << received.string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::ofstream(applications / "myterm-handler.desktop")
            << "[Desktop Entry]\nType=Application\nName=Handler\nExec=" << script.string()
            << " %u\nMimeType=x-scheme-handler/myterm;\n";
        // This has to come after the desktop entry is written and HOME is changed, because it
        // records the default by the entry's file name in the user's own configuration.
        ASSERT_EQ(std::system("xdg-mime default myterm-handler.desktop x-scheme-handler/myterm"),
                  0);
    }

    // Polls up to 100 times with 50 ms between, about five seconds, and returns the first argument
    // the handler received, or nullopt if it never ran.
    std::optional<std::string> waitForHandler() {
        for (int i = 0; i < 100; ++i) {
            if (std::filesystem::exists(received)) {
                std::ifstream in(received);
                std::string line;
                std::getline(in, line);
                return line;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }
};

TEST_F(JumpRuleOpeningTest, OpensExactlyTheFilledURL) {
    auto url = ruleFor("x", "myterm://focus?tty={tty}&dir={cwd}").url(sessionIn("/home/a/my proj"));
    ASSERT_TRUE(url);
    DesktopWorkspace::system()->openURL(*url);
    EXPECT_EQ(waitForHandler(), "myterm://focus?tty=pts/4&dir=/home/a/my%20proj");
}

// The opener runs detached and never tells that nothing opened a link: the
// jump asks the desktop's database first.
TEST_F(JumpRuleOpeningTest, TheJumpTellsASchemeWithAHandlerFromOneWithout) {
    auto jumps = JumpController::Environment::live(nullptr, nullptr, [](const Session&) {});
    for (auto [scheme, opens] : {std::pair{"myterm", true}, std::pair{"nothingopens", false}}) {
        std::optional<bool> answer;
        auto handle =
            startMainTask(jumps.opensScheme(scheme), [&](bool result) { answer = result; });
        // The answer comes back through the main actor, so the loop has to keep running posted
        // work. It gives up after 200 waits of 50 ms, about ten seconds, and the check then fails
        // on an empty answer.
        for (int i = 0; i < 200 && !answer; ++i)
            actor.waitForPosted(std::chrono::milliseconds(50));
        EXPECT_EQ(answer, opens) << scheme;
    }
}

}  // namespace
