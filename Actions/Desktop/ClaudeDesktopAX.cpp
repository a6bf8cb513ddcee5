/*
 * Reads a desktop application's accessibility tree to find its window, its sidebar, the session
 * rows in it and the conversation that is open. Single attributes come through string, boolean,
 * children and parent, which turn a failed read or an unexpected type into an empty result.
 * Searches go through firstElement, which stops at the first match, and whole copies through
 * snapshot; both are bounded in elements, depth and time. Callers start from window or sidebar and
 * pass the element found to the narrower lookups.
 */
#include "Actions/Desktop/ClaudeDesktopAX.hpp"

#include "Actions/Accessibility/AXTarget.hpp"
#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::ClaudeDesktopAX {

namespace {

AccessibilityTree& tree() {
    return Accessibility::tree();
}

/// Accessibility time spent by one search or copy.
class Deadline {
  public:
    // The clock starts when the search or copy is constructed, so a function that runs several
    // searches gives each one a fresh time budget.
    Deadline() : end_(MainActor::current().now() + timeBudget) {}
    bool passed() const { return MainActor::current().now() >= end_; }

  private:
    Instant end_;
};

struct Search {
    Search(const std::function<bool(const AXElement&)>& test, bool skippingSidebar)
        : test(test), skippingSidebar(skippingSidebar) {}

    // Held by reference, so the predicate must outlive the search; firstElement keeps it alive for
    // the whole call.
    const std::function<bool(const AXElement&)>& test;
    bool skippingSidebar;
    int budget = elementBudget;
    Deadline deadline;
    bool outOfTime = false;

    // Depth-first, parent before children, so the first match in tree order wins. An empty result
    // can also mean that a limit was reached before a match.
    std::optional<AXElement> visit(const AXElement& element, int depth) {
        --budget;
        if (budget <= 0 || depth > depthLimit || outOfTime) {
            return std::nullopt;
        }
        if (deadline.passed()) {
            outOfTime = true;
            return std::nullopt;
        }
        if (test(element)) {
            return element;
        }
        // Comes after the test, so the sidebar element itself can still match; only its
        // descendants are left out.
        if (skippingSidebar && string(element, "AXDescription") == "Sidebar") {
            return std::nullopt;
        }
        for (const AXElement& child : children(element)) {
            if (auto found = visit(child, depth + 1)) {
                return found;
            }
            // Without this the loop would go on through the remaining siblings after time ran out.
            if (outOfTime) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
};

// Copies a subtree with the role, title and description of each node. Running out of time marks
// the whole copy as unusable, whereas reaching the element or depth limit only leaves nodes
// without their children.
struct Copy {
    int budget = elementBudget;
    Deadline deadline;
    bool outOfTime = false;

    ClaudeDesktopAXNode visit(const AXElement& element, int depth) {
        --budget;
        ClaudeDesktopAXNode node;
        node.element = element;
        if (outOfTime || deadline.passed()) {
            outOfTime = true;
            return node;
        }
        node.role = string(element, "AXRole").value_or("");
        node.title = string(element, "AXTitle").value_or("");
        node.description = string(element, "AXDescription").value_or("");
        // Spending the budget stops further descent, not the loops already running: siblings still
        // waiting in a parent's loop are copied, but without children.
        if (budget > 0 && depth < depthLimit) {
            for (const AXElement& child : children(element)) {
                node.children.push_back(visit(child, depth + 1));
            }
        }
        return node;
    }
};

std::optional<bool> boolean(const AXElement& element, std::string_view attribute) {
    AXReply reply = tree().copy(element, attribute);
    if (reply.error != AXError::success) {
        return std::nullopt;
    }
    if (auto* flag = std::get_if<bool>(&reply.value)) {
        return *flag;
    }
    // A flag may arrive as a number, in which case anything but 0 counts as true.
    if (auto* number = std::get_if<double>(&reply.value)) {
        return *number != 0;
    }
    return std::nullopt;
}

bool hasSidebar(const AXElement& window) {
    return string(window, "AXDescription") == "Sidebar" || sidebar(window).has_value();
}

}  // namespace

std::optional<std::string> string(const AXElement& element, std::string_view attribute) {
    AXReply reply = tree().copy(element, attribute);
    // The pointer refers into the local reply, so the text is copied out on return.
    auto* text = std::get_if<std::string>(&reply.value);
    if (reply.error != AXError::success || !text) {
        return std::nullopt;
    }
    return *text;
}

std::vector<AXElement> children(const AXElement& element) {
    AXReply reply = tree().copy(element, "AXChildren");
    auto* list = std::get_if<std::vector<AXElement>>(&reply.value);
    if (reply.error != AXError::success || !list) {
        return {};
    }
    return *list;
}

std::optional<AXElement> parent(const AXElement& element) {
    AXReply reply = tree().copy(element, "AXParent");
    auto* found = std::get_if<AXElement>(&reply.value);
    if (reply.error != AXError::success || !found) {
        return std::nullopt;
    }
    return *found;
}

void enableTree(std::int32_t pid) {
    if (AXTarget::isSilent(pid, MainActor::current().wallNow())) {
        return;
    }
    // Electron applications expose their accessibility tree once this attribute is set on the
    // application element.
    tree().set(AXElement::application(pid), "AXManualAccessibility", true);
}

std::optional<AXElement> firstElement(const AXElement& root, bool skippingSidebar,
                                      const std::function<bool(const AXElement&)>& test) {
    Search search(test, skippingSidebar);
    return search.visit(root, 0);
}

std::optional<ClaudeDesktopAXNode> snapshot(const AXElement& root) {
    Copy copy;
    ClaudeDesktopAXNode node = copy.visit(root, 0);
    // A copy cut short by time is dropped whole, so callers never take a partial list for a
    // complete one on that account.
    if (copy.outOfTime) {
        return std::nullopt;
    }
    return node;
}

std::optional<AXElement> window(std::int32_t pid) {
    if (!tree().isTrusted()) {
        return std::nullopt;
    }
    auto value = AXTarget::copy("AXWindows", pid, MainActor::current().wallNow());
    auto* elements = value ? std::get_if<std::vector<AXElement>>(&*value) : nullptr;
    if (!elements) {
        return std::nullopt;
    }
    std::vector<AXElement> windows;
    for (const AXElement& element : *elements) {
        if (string(element, "AXRole") == "AXWindow") {
            windows.push_back(element);
        }
    }
    // A single window is taken as it is, which spares the sidebar search that each candidate needs
    // below.
    if (windows.size() <= 1) {
        return windows.empty() ? std::nullopt : std::optional<AXElement>(windows.front());
    }
    std::vector<ClaudeDesktopWindowFacts> facts;
    for (const AXElement& candidate : windows) {
        // An unreadable AXMain counts as not main. Facts are pushed in the order of the windows,
        // because the index that pick returns is used on both lists.
        facts.push_back({hasSidebar(candidate), boolean(candidate, "AXMain").value_or(false)});
    }
    auto chosen = ClaudeDesktopWindowChoice::pick(facts);
    return chosen ? std::optional<AXElement>(windows[static_cast<std::size_t>(*chosen)])
                  : std::nullopt;
}

std::optional<AXElement> sidebar(const AXElement& root) {
    return firstElement(root, false, [](const AXElement& element) {
        return string(element, "AXDescription") == "Sidebar";
    });
}

std::optional<CodeMode> codeMode(const AXElement& sidebar) {
    auto button = firstElement(sidebar, false, [](const AXElement& element) {
        return string(element, "AXRole") == "AXRadioButton" &&
               string(element, "AXDescription").value_or("").starts_with("Code");
    });
    if (!button) {
        return std::nullopt;
    }
    AXReply value = tree().copy(*button, "AXValue");
    auto* number = std::get_if<double>(&value.value);
    // An unreadable value reports the mode as not selected but still hands back the button; an
    // empty result means that no such button was found.
    return CodeMode{*button, value.error == AXError::success && number && *number == 1};
}

std::vector<SessionRow> sessionRows(const AXElement& sidebar) {
    auto copy = snapshot(sidebar);
    if (!copy) {
        return {};
    }
    std::vector<SessionRow> found;
    for (auto& [row, pressable] : ClaudeDesktopSidebarLayout::rows(*copy)) {
        // A row whose pressable node carries no live element is left out, since the result must
        // hold one.
        if (pressable.element) {
            found.push_back({row, *pressable.element});
        }
    }
    return found;
}

ClaudeDesktopOpenConversation openConversation(std::int32_t pid) {
    constexpr std::string_view suffix = ", rename session";
    auto front = window(pid);
    if (!front) {
        return {};
    }
    auto endsWithSuffix = [suffix](const AXElement& element) {
        auto description = string(element, "AXDescription");
        return description && description->ends_with(suffix);
    };
    std::optional<AXElement> titleElement;
    // The window itself is tried first. If it is instead the sidebar, there is no conversation
    // title to look for in it.
    if (endsWithSuffix(*front)) {
        titleElement = front;
    } else if (string(*front, "AXDescription") == "Sidebar") {
        return {};
    } else {
        // Skipping the sidebar keeps a matching description inside it from being taken for the
        // open conversation's title.
        titleElement = firstElement(*front, true, endsWithSuffix);
    }
    if (!titleElement) {
        return {};
    }
    std::string description = string(*titleElement, "AXDescription").value_or("");
    // The description is read again from the running application and may have changed or failed
    // since the match; this check keeps the unsigned subtraction below from wrapping around.
    if (description.size() < suffix.size()) {
        return {};
    }
    ClaudeDesktopOpenConversation shown;
    // "Fix tests, rename session" has 25 characters and the suffix 16, so the first 9 remain: "Fix
    // tests".
    shown.title = description.substr(0, description.size() - suffix.size());
    // The project is looked for under the title's grandparent. If either step up fails, the title
    // is still returned, without a project.
    auto up = parent(*titleElement);
    auto grandparent = up ? parent(*up) : std::nullopt;
    if (grandparent) {
        // Takes the first pop-up button that has a title, passing over those whose description
        // marks them as a row's menu.
        auto popUp = firstElement(*grandparent, false, [](const AXElement& element) {
            return string(element, "AXRole") == "AXPopUpButton" &&
                   !string(element, "AXTitle").value_or("").empty() &&
                   !string(element, "AXDescription")
                        .value_or("")
                        .starts_with(ClaudeDesktopSidebarLayout::rowMenuPrefix);
        });
        if (popUp) {
            shown.project = string(*popUp, "AXTitle");
        }
    }
    return shown;
}

}  // namespace brimlatch::ClaudeDesktopAX
