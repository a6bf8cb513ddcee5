// The agent asking something in its own terminal while the notch holds
// nothing: a notification that it shows a permission prompt or waits for
// input, and a permission request that arrives as a plain event. Also the
// small readers the event rules lean on: the tool a permission message
// names, prompts the agent's own tooling put into the session, and the job a
// starting subagent was given.

#include <unicode/uchar.h>

#include <algorithm>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {
namespace {

// Turns what the agent shows in its own terminal into card events. A notification is classified by
// its type, or by its wording when it has none, and a permission prompt also notes which tool call
// it is about as long as the notch holds no request. A permission request that comes as a plain
// event skips the classifying and sets status and activity directly. The text readers step through
// UTF-8 one decoded scalar at a time, and takeHelperJob uses up the jobs kept in the session's
// state.
enum class NoticeKind { permissionPrompt, waitingForInput, ignored };

// The type wins over the wording: an unlisted type is ignored even if the message says
// "permission". The text must already be lowercased, because the searches are case-sensitive.
NoticeKind classify(const std::string& type, const std::string& lowered) {
    if (type == "permission_prompt" || type == "ToolPermission") {
        return NoticeKind::permissionPrompt;
    }
    if (type == "agent_needs_input" || type == "idle_prompt") {
        return NoticeKind::waitingForInput;
    }
    if (!type.empty()) {
        return NoticeKind::ignored;
    }
    // Tested before "waiting", so "waiting for your permission" counts as a permission prompt and
    // not as waiting for input.
    if (lowered.find("permission") != std::string::npos) {
        return NoticeKind::permissionPrompt;
    }
    if (lowered.find("waiting") != std::string::npos) {
        return NoticeKind::waitingForInput;
    }
    return NoticeKind::ignored;
}

bool isPunctuation(char32_t c) {
    return u_ispunct(static_cast<UChar32>(c)) != 0;
}

}  // namespace

const std::vector<std::string>& HookAdapter::injectedPromptTags() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> tags = {"task-notification", "ci-monitor-event",
                                                  "side-sessions-event", "cross-session-message"};
    return tags;
}

void HookAdapter::applyNotification(const HookEvent& event) {
    if (event.isUnattendedRun()) {
        return;
    }
    const std::string id = key(event);
    const std::string message = event.notificationMessage.value_or("");
    const std::string type = event.notificationType.value_or("");
    switch (classify(type, unicode::lowercased(message))) {
        case NoticeKind::ignored:
            return;
        case NoticeKind::waitingForInput:
            store_.send(CardEvent::notified(CardEvent::Notice::waitingForInput()), id, false,
                        currentDate());
            return;
        case NoticeKind::permissionPrompt:
            break;
    }
    HookSessionState* known = existingState(id);
    std::optional<ToolDetail> tool;
    // Only this type ties the prompt to the last tool start. For the others the request carries
    // just the name found in the message.
    if (type == "ToolPermission" && known && known->lastToolStart) {
        tool = known->lastToolStart->tool;
    }
    // While the notch holds a request, the agent's prompt is about that
    // request's call, which the held request already tracks.
    if (!known || known->decisions.empty()) {
        // known may be null here, so the state is fetched through state(id). With no tool start on
        // record, the assignment clears an older hostPromptCall.
        HookSessionState& prompting = state(id);
        prompting.hostPromptCall = prompting.lastToolStart;
    }
    PermissionRequest request{toolName(message).value_or("a tool"), message, std::move(tool),
                              false};
    store_.send(CardEvent::notified(CardEvent::Notice::permissionPrompt(std::move(request))), id,
                false, currentDate());
}

void HookAdapter::applyPermissionState(const HookEvent& event) {
    const SessionStatus status = askStatus(event);
    const std::optional<std::string> activity = askActivity(event);
    store_.send(CardEvent::asked(status, std::nullopt), key(event), false, currentDate(),
                [&](Session& session) {
                    // Without a new activity text the session keeps the one it had.
                    if (activity) {
                        session.lastActivity = activity;
                    }
                });
}

// Reads two wordings. In "Tool Bash requires approval" the prefix is 5 long and " requires "
// starts at 9, so the 4 characters from 5 on give "Bash". A message without that pair is searched
// for " to use " and yields the word after it.
std::optional<std::string> HookAdapter::toolName(std::string_view fromPermissionMessage) {
    const std::string_view message = fromPermissionMessage;
    constexpr std::string_view toolPrefix = "Tool ";
    constexpr std::string_view requiresWord = " requires ";
    if (message.starts_with(toolPrefix)) {
        if (std::size_t at = message.find(requiresWord); at != std::string_view::npos) {
            // "Tool requires …" names nothing: its " requires " overlaps the
            // prefix, so there is no text between the two.
            if (at <= toolPrefix.size()) {
                return std::nullopt;
            }
            return std::string(message.substr(toolPrefix.size(), at - toolPrefix.size()));
        }
    }
    constexpr std::string_view toUse = " to use ";
    std::size_t at = message.find(toUse);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = message.substr(at + toUse.size());
    std::size_t start = 0;
    while (start < rest.size()) {
        // Steps by the decoded length and not by one byte, so whitespace of several bytes is
        // skipped whole.
        unicode::Scalar scalar = unicode::decode(rest, start);
        if (!unicode::isWhitespaceOrNewline(scalar.value)) {
            break;
        }
        start += scalar.length;
    }
    // Nothing but whitespace follows " to use ", so no tool is named.
    if (start == rest.size()) {
        return std::nullopt;
    }
    std::size_t end = start;
    while (end < rest.size()) {
        unicode::Scalar scalar = unicode::decode(rest, end);
        if (unicode::isWhitespaceOrNewline(scalar.value)) {
            break;
        }
        end += scalar.length;
    }
    // Drops the punctuation around the word, so "to use Bash." gives "Bash"; the underscores
    // inside a name such as "mcp__a__b" stay.
    return std::string(unicode::trimmed(rest.substr(start, end - start), isPunctuation));
}

// Leading whitespace is skipped, and then the text must open with "<" and one of the injected
// tags. A tag further into the prompt does not count, so a user may mention one.
bool HookAdapter::isInjectedPrompt(const std::optional<std::string>& prompt) {
    if (!prompt) {
        return false;
    }
    std::string_view text = *prompt;
    std::size_t start = 0;
    while (start < text.size()) {
        unicode::Scalar scalar = unicode::decode(text, start);
        if (!unicode::isWhitespaceOrNewline(scalar.value)) {
            break;
        }
        start += scalar.length;
    }
    text.remove_prefix(start);
    if (!text.starts_with('<')) {
        return false;
    }
    text.remove_prefix(1);
    return std::any_of(injectedPromptTags().begin(), injectedPromptTags().end(),
                       [&](const std::string& tag) {
                           // The tag must be followed by ">" or whitespace. "<task-notification>"
                           // matches, while "<task-notifications>" does not, and neither does a
                           // text that stops right after the tag. The size test also keeps decode
                           // from starting at the end of the text.
                           if (!text.starts_with(tag) || text.size() == tag.size()) {
                               return false;
                           }
                           const unicode::Scalar next = unicode::decode(text, tag.size());
                           return next.value == U'>' || unicode::isWhitespaceOrNewline(next.value);
                       });
}

// Hands out the first listed job of the given type, or the first of all when no type is given, and
// erases it so that two subagents do not get the same one. A type without a match returns nothing
// and leaves the list alone.
std::optional<std::string> HookAdapter::takeHelperJob(const std::string& sessionID,
                                                      const std::optional<std::string>& type) {
    HookSessionState* known = existingState(sessionID);
    if (!known || known->helperJobs.empty()) {
        return std::nullopt;
    }
    auto& jobs = known->helperJobs;
    auto taken = jobs.begin();
    if (type) {
        taken = std::find_if(jobs.begin(), jobs.end(), [&](const HookSessionState::HelperJob& job) {
            return job.type == *type;
        });
        if (taken == jobs.end()) {
            return std::nullopt;
        }
    }
    // Moved out before the erase, which destroys the element and makes the iterator invalid.
    std::string job = std::move(taken->job);
    jobs.erase(taken);
    return job;
}

}  // namespace brimlatch
