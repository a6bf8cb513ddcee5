/*
 * Checks how sessions are condensed into one entry per agent brand. waitingKind() first decides
 * for a single session whether it waits for the user and why. groups() then collects sessions by
 * brand, counts the waiting ones and picks one kind to show, and a group finally becomes an edge
 * strip mark.
 */
#include <gtest/gtest.h>

#include "Core/Session/Session.hpp"
#include "Core/Store/AgentGrouping.hpp"
#include "Core/Store/EdgeStripLayout.hpp"

using namespace brimlatch;

namespace {

// All sessions share one id, which works here because the tests compare kinds, counts and brands,
// not ids. The Claude and Codex kinds imply their brand, while AgentKind::detected takes it from
// `detected`.
Session make(AgentKind agent, SessionStatus status, std::optional<AgentBrand> detected = {}) {
    Session session;
    session.id = "s";
    session.agent = agent;
    session.cwd = "/w";
    session.status = std::move(status);
    session.detectedBrand = detected;
    return session;
}

SessionStatus asking() {
    return SessionStatus::needsPermission(PermissionRequest{});
}

HostPrompt prompt(const std::string& method) {
    HostRequest request;
    request.id = "r";
    request.method = method;
    return HostPrompt{{request}, "Codex"};
}

}  // namespace

TEST(AgentGrouping, WaitingKindTable) {
    // Both `replying` and `asks` start as copies of `appOnly` and differ from it in one point, a
    // reply action or an ask text. Either one turns an unread finish from `finish` into
    // `question`.
    NextStepBox appOnly;
    appOnly.recap = "r";
    appOnly.actions = {NextStepBox::Action::app("create_pr")};
    NextStepBox replying = appOnly;
    replying.actions.push_back(NextStepBox::Action::reply("Yes", "yes"));
    NextStepBox asks = appOnly;
    asks.ask = "Merge?";
    auto done = [](std::optional<NextStepBox> box, bool read) {
        Session session = make(AgentKind::claudeCode, SessionStatus::done("ok"));
        session.nextStep = std::move(box);
        // Setting doneSeenAt is what marks a finish as read. The date itself does not matter to
        // these cases.
        if (read)
            session.doneSeenAt = Date{1};
        return session;
    };
    HostFailure failure{"t", HostFailure::Reason::turnFailed, "Codex", {}};
    Session readFailure = make(AgentKind::codex, SessionStatus::failed(failure));
    readFailure.card = CardState();
    // The read mark carries the same "t" as the failure. With it the session no longer waits,
    // although its status is still failed.
    readFailure.card->readFailure = CardState::ReadFailure{"t", Date{1}};

    struct Case {
        std::string name;
        Session session;
        std::optional<WaitingKind> kind;
    };
    // A host prompt counts as an approval when it has no requests or an unknown method; the option
    // picker makes it a question. Being read outranks everything about a finish, so a read one
    // that asks gives no kind.
    const std::vector<Case> cases = {
        {"permission", make(AgentKind::claudeCode, asking()), WaitingKind::approval},
        {"question", make(AgentKind::claudeCode, SessionStatus::waitingForInput(AgentInquiry{})),
         WaitingKind::question},
        {"host, no requests",
         make(AgentKind::codex, SessionStatus::waitingInHost(HostPrompt{{}, "Codex"})),
         WaitingKind::approval},
        {"host picker",
         make(AgentKind::codex,
              SessionStatus::waitingInHost(prompt("item/tool/requestOptionPicker"))),
         WaitingKind::question},
        {"host command",
         make(AgentKind::codex,
              SessionStatus::waitingInHost(prompt("item/commandExecution/requestApproval"))),
         WaitingKind::approval},
        {"host unknown method",
         make(AgentKind::codex, SessionStatus::waitingInHost(prompt("nobody/knows"))),
         WaitingKind::approval},
        {"unread failure", make(AgentKind::codex, SessionStatus::failed(failure)),
         WaitingKind::failure},
        {"read failure", readFailure, std::nullopt},
        {"unread finish", done(std::nullopt, false), WaitingKind::finish},
        {"finish with app actions", done(appOnly, false), WaitingKind::finish},
        {"finish with a reply", done(replying, false), WaitingKind::question},
        {"finish that asks", done(asks, false), WaitingKind::question},
        {"read finish that asks", done(asks, true), std::nullopt},
        {"working", make(AgentKind::claudeCode, SessionStatus::working()), std::nullopt},
        {"idle", make(AgentKind::claudeCode, SessionStatus::idle()), std::nullopt},
        {"ended", make(AgentKind::claudeCode, SessionStatus::ended()), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waitingKind(c.session), c.kind) << c.name;
}

TEST(AgentGrouping, GroupsFollowTheBrandOrderWithTheBrandlessLast) {
    EXPECT_TRUE(AgentGrouping::groups({}).empty());
    ASSERT_EQ(AgentGrouping::order().size(), 8u);
    EXPECT_FALSE(AgentGrouping::order().back());

    Session read = make(AgentKind::claudeCode, SessionStatus::done("ok"));
    read.doneSeenAt = Date{1};
    // The input is deliberately out of brand order: the brandless hook session comes first here
    // and must come last in the result.
    std::vector<Session> sessions = {
        make(AgentKind::hookAgent, SessionStatus::working()),
        make(AgentKind::codex, SessionStatus::working()),
        make(AgentKind::claudeCode, SessionStatus::done("ok")),
        make(AgentKind::detected, SessionStatus::working(), AgentBrand::pi),
        make(AgentKind::claudeCode, asking()),
        read,
    };
    auto groups = AgentGrouping::groups(sessions);
    ASSERT_EQ(groups.size(), 4u);
    // Claude has three sessions but counts 2: the unread finish and the permission request wait,
    // the read finish does not. The group shows approval even though the finish comes earlier in
    // the list.
    EXPECT_EQ(groups[0], (AgentGroup{AgentBrand::claude, 2, WaitingKind::approval}));
    EXPECT_EQ(groups[1], (AgentGroup{AgentBrand::codex, 0, std::nullopt}));
    EXPECT_EQ(groups[2].brand, AgentBrand::pi);
    // The first check ties the last group to the hook session's brand, and the next one shows that
    // this brand is empty.
    EXPECT_EQ(groups[3].brand, sessions[0].brand());
    EXPECT_FALSE(groups[3].brand);

    auto mark = EdgeStripLayout::Mark::from(groups[0]);
    EXPECT_EQ(mark, (EdgeStripLayout::Mark{AgentBrand::claude, 2, WaitingKind::approval}));
}
