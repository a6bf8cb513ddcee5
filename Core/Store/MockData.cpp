/*
 * Builds a fixed set of demo sessions and passes them through the store's ordinary upsert. Small
 * helpers make the terminals, the permission requests and the question, and one function assembles
 * each session from them. The sessions' times are offsets from a single clock reading, so their
 * ages and order are the same on each run.
 */
#include "Core/Store/MockData.hpp"

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"

namespace brimlatch::MockData {

namespace {

struct Terminal {
    const char* app;
    const char* bundle;
    const char* tty;
};

constexpr Terminal ghostty(const char* tty) {
    return {"Ghostty", "com.mitchellh.ghostty", tty};
}
constexpr Terminal appleTerminal(const char* tty) {
    return {"Terminal", "com.apple.Terminal", tty};
}

// Both times are offsets added to `now`, so a negative one lies in the past: -3720 and -40 give a
// session that started long before its last update. Fields not set here keep their defaults, among
// them the admission time, which the upsert fills in.
Session demo(std::string id, AgentKind agent, std::string cwd, SessionStatus status,
             std::string lastActivity, Terminal terminal, Date now, double started,
             double updated) {
    Session session;
    session.id = std::move(id);
    session.agent = agent;
    session.cwd = std::move(cwd);
    session.status = std::move(status);
    session.lastActivity = std::move(lastActivity);
    session.startedAt = now.adding(started);
    session.updatedAt = now.adding(updated);
    session.terminal.tty = terminal.tty;
    session.terminal.appName = terminal.app;
    session.terminal.bundleID = terminal.bundle;
    return session;
}

// The path stands both in the summary and in the edit detail, so change the two together. This
// request does not offer "always allow", while the connector's does, so the demo has both forms.
PermissionRequest editRequest() {
    PermissionRequest request;
    request.toolName = "Edit";
    request.summary = "Edit src/auth/middleware.ts";
    request.tool = ToolDetail(ToolDetail::Edit{
        "src/auth/middleware.ts",
        {EditHunk{"jwt.verify(token);",
                  "if (!token) throw new AuthError('missing');\nreturn jwt.verify(token);"}}});
    request.supportsAlwaysAllow = false;
    return request;
}

// The tool name goes into the request and its detail from one local, which keeps the two equal.
// The readable text is likewise given twice, as the summary and in the detail.
PermissionRequest connectorRequest() {
    const std::string tool = "mcp__claude_ai_Gmail__search_threads";
    PermissionRequest request;
    request.toolName = tool;
    request.summary = "Gmail \u00B7 search threads";
    request.tool = ToolDetail(ToolDetail::Other{
        tool,
        "Gmail \u00B7 search threads",
        {ToolParameter{"query", "from:(ines@orchard.dev OR ops@kestrel.io) newer_than:2d"},
         ToolParameter{"view", "THREAD_VIEW_MINIMAL"}}});
    request.supportsAlwaysAllow = true;
    return request;
}

// The last option has no description, so the demo also holds an option with a label alone.
AgentInquiry deployQuestion() {
    AgentQuestion question;
    question.question = "Which deployment target?";
    question.header = "Deploy target";
    question.multiSelect = false;
    question.options = {QuestionOption{"Production", "Live traffic, requires approval"},
                        QuestionOption{"Staging", "Mirrors production"},
                        QuestionOption{"Local only", std::nullopt}};
    return AgentInquiry{{question}, std::nullopt};
}

}  // namespace

void populate(SessionStore& store) {
    // Read once, so that all offsets count from the same moment and the sessions keep their
    // relative order.
    const Date now = currentDate();
    const std::string writing = "Writing Windows/NotchWindowManager.cpp";
    std::vector<Session> sessions = {
        demo("mock-brimlatch", AgentKind::claudeCode, "/Users/demo/harbor",
             SessionStatus::working(writing), writing, ghostty("s003"), now, -1620, 0),
        demo("mock-auth", AgentKind::claudeCode, "/Users/demo/orchard/orchard-api",
             SessionStatus::needsPermission(editRequest()), "Requesting permission",
             appleTerminal("s005"), now, -3720, -40),
        demo("mock-mcp", AgentKind::claudeCode, "/Users/demo/mail-sorter",
             SessionStatus::needsPermission(connectorRequest()), "Requesting permission",
             ghostty("s009"), now, -1080, -15),
        demo("mock-deploy", AgentKind::claudeCode, "/Users/demo/kestrel-site",
             SessionStatus::waitingForInput(deployQuestion()), "Waiting for your answer",
             ghostty("s007"), now, -7200, -120),
        demo("mock-mobile", AgentKind::claudeCode, "/Users/demo/mobile-app",
             SessionStatus::done("Fixed the auth bug. 3 files changed."), "All done",
             ghostty("s009"), now, -18000, -900),
        demo("mock-codex-keys", AgentKind::codex, "/Users/demo/catalog-sync",
             SessionStatus::working("Scraping fitment qualifiers"), "Scraping fitment qualifiers",
             ghostty("s011"), now, -660, 0),
        demo("mock-gemini-site", AgentKind::gemini, "/Users/demo/harbor/site",
             SessionStatus::done("Rewrote the landing copy."), "All done", appleTerminal("s013"),
             now, -2400, -240),
    };
    // Each upsert is loud and admits at once, so a new session that is not hidden raises its start
    // signal. The ids are fixed: a second call replaces the sessions instead of adding more, and
    // those already admitted keep their admission time and raise no second start.
    for (auto& session : sessions) {
        store.upsert(std::move(session), false, SessionStore::Admission::immediate);
    }
}

}  // namespace brimlatch::MockData
