/*
 * Answers accessibility calls from a JSON script and lets actions rewrite that script. A read
 * finds the application or element in the script, then turns the attribute's JSON into a typed
 * reply, unless the script lists an error for it. An action is logged, then its scripted effect is
 * applied at once or from a timer on the main actor, so later reads see the changed tree. The
 * script is the one state that reads and actions share, and a test that uses a delay has to let
 * the main actor's clock reach it before it looks.
 */
#include "tests/Support/ScriptedAccessibilityTree.hpp"

#include <chrono>
#include <memory>

#include "Core/Runtime/MainActor.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch::testing {

namespace {

// In JSON a reference to one element and a plain text are both strings, so the attribute's name
// has to decide: "w1" under AXFocusedWindow is an element, under AXTitle it is text.
bool namesOneElement(std::string_view attribute) {
    return attribute == "AXFocusedWindow" || attribute == "AXMainWindow" ||
           attribute == "AXFocusedUIElement" || attribute == "AXParent";
}

// Looks in the holder's own "errors" object, so one attribute can fail while its neighbours
// answer. With {"errors": {"AXWindows": -25204}}, AXWindows fails with that code and
// AXFocusedWindow is still read.
AXError errorOf(const nlohmann::json& holder, std::string_view attribute) {
    if (auto errors = holder.find("errors"); errors != holder.end()) {
        if (auto error = errors->find(std::string(attribute)); error != errors->end()) {
            return static_cast<AXError>(error->get<int>());
        }
    }
    return AXError::success;
}

}  // namespace

ScriptedAccessibilityTree::ScriptedAccessibilityTree(nlohmann::json script)
    : script_(std::move(script)) {}

bool ScriptedAccessibilityTree::isTrusted() {
    return script_.value("trusted", true);
}

AXReply ScriptedAccessibilityTree::value(std::int32_t pid, const nlohmann::json& holder,
                                         std::string_view attribute) {
    // A scripted error goes before the value, so an attribute that has both fails.
    if (AXError error = errorOf(holder, attribute); error != AXError::success) {
        return {error, {}};
    }
    auto found = holder.find(std::string(attribute));
    if (found == holder.end()) {
        return {AXError::noValue, {}};
    }
    const nlohmann::json& value = *found;
    if (namesOneElement(attribute) && value.is_string()) {
        return {AXError::success, AXElement{pid, value.get<std::string>()}};
    }
    if (value.is_array()) {
        std::vector<AXElement> elements;
        for (const auto& name : value) {
            elements.push_back({pid, name.get<std::string>()});
        }
        return {AXError::success, std::move(elements)};
    }
    if (value.is_object() && value.contains("url")) {
        return {AXError::success, AXURL{value["url"].get<std::string>()}};
    }
    if (value.is_boolean()) {
        return {AXError::success, value.get<bool>()};
    }
    if (value.is_number()) {
        return {AXError::success, value.get<double>()};
    }
    if (value.is_string()) {
        return {AXError::success, value.get<std::string>()};
    }
    // Null, and an object without "url", end here and read like a missing attribute.
    return {AXError::noValue, {}};
}

void ScriptedAccessibilityTree::spend() {
    ++calls_;
    if (actor_ && cost_ > Duration::zero()) {
        actor_->advance(cost_);
    }
}

std::string ScriptedAccessibilityTree::addTree(nlohmann::json& script, const nlohmann::json& node,
                                               const std::string& parent) {
    // The counter lasts for the whole process, so names made up in separate calls do not collide.
    // It moves on for named nodes too, because the default is built before "id" is looked up: a
    // first node called "a" and an unnamed child give "a" and "node2".
    static int made = 0;
    std::string name = node.value("id", "node" + std::to_string(++made));
    nlohmann::json attributes = node;
    attributes.erase("id");
    attributes.erase("children");
    if (!parent.empty()) {
        attributes["AXParent"] = parent;
    }
    std::vector<std::string> children;
    for (const auto& child : node.value("children", nlohmann::json::array())) {
        // The recursion writes each child under "elements" itself; only the names come back, to be
        // listed in this node's AXChildren.
        children.push_back(addTree(script, child, name));
    }
    attributes["AXChildren"] = children;
    script["elements"][name] = attributes;
    return name;
}

AXReply ScriptedAccessibilityTree::copy(const AXElement& element, std::string_view attribute) {
    // The cost is charged before the lookup, so a call that ends in an error takes its time as
    // well.
    spend();
    if (element.isApplication()) {
        auto& applications = script_["applications"];
        auto found = applications.find(std::to_string(element.pid));
        if (found == applications.end()) {
            return {AXError::invalidUIElement, {}};
        }
        return value(element.pid, *found, attribute);
    }
    auto& elements = script_["elements"];
    auto found = elements.find(element.reference);
    if (found == elements.end()) {
        return {AXError::invalidUIElement, {}};
    }
    return value(element.pid, *found, attribute);
}

AXError ScriptedAccessibilityTree::perform(const AXElement& element, std::string_view action) {
    spend();
    auto& elements = script_["elements"];
    auto found = elements.find(element.reference);
    if (found == elements.end()) {
        return AXError::invalidUIElement;
    }
    // Logged before the effect is known, so an action that is unsupported, fails or is ignored
    // still shows in actions(). One on a missing element does not.
    actions_.push_back(element.reference + ":" + std::string(action));
    std::string key = action == "AXPress" ? "press" : action == "AXRaise" ? "raise" : "";
    auto effect = found->find(key);
    if (key.empty() || effect == found->end()) {
        return AXError::actionUnsupported;
    }
    // The order matters: "error" wins over "ignored", and both win over "delay", so neither of
    // them ever starts a timer or changes the script.
    if (effect->contains("error")) {
        return static_cast<AXError>((*effect)["error"].get<int>());
    }
    if (effect->value("ignored", false)) {
        return AXError::success;
    }
    int delay = effect->value("delay", 0);
    if (delay <= 0) {
        apply(element.reference, *effect);
        return AXError::success;
    }
    struct Pending {
        TimerHandle timer;
    };
    // The callback holds this block and the block holds the timer's handle, which keeps the handle
    // alive after perform() has returned. The callback must clear the handle when it is done, or
    // the two would keep each other alive. It also captures a bare `this`, so the tree has to
    // outlive the delay.
    auto pending = std::make_shared<Pending>();
    pending->timer =
        MainActor::current().after(std::chrono::milliseconds(delay),
                                   [this, pending, name = element.reference, change = *effect] {
                                       apply(name, change);
                                       pending->timer = {};
                                   });
    // Success here means only that the press was accepted; the tree still reads as before until
    // the delay has passed.
    return AXError::success;
}

void ScriptedAccessibilityTree::apply(const std::string& pressed, const nlohmann::json& effect) {
    auto& elements = script_["elements"];
    // Selection runs before "set", so a script can override with "set" what selecting has just
    // written.
    if (effect.value("select", false)) {
        for (auto& [name, holder] : elements.items()) {
            auto children = holder.find("AXChildren");
            if (children == holder.end() || !children->is_array()) {
                continue;
            }
            bool isParent = false;
            for (const auto& child : *children) {
                isParent = isParent || child == pressed;
            }
            if (!isParent) {
                continue;
            }
            for (const auto& child : *children) {
                auto sibling = elements.find(child.get<std::string>());
                // Only siblings that already have an AXValue are switched, so a button without one
                // among the tabs does not gain a value.
                if (sibling != elements.end() && sibling->contains("AXValue")) {
                    (*sibling)["AXValue"] = child == pressed;
                }
            }
        }
    }
    if (auto changes = effect.find("set"); changes != effect.end()) {
        for (auto& [name, attributes] : changes->items()) {
            // "app:100" addresses the application with pid 100; a name without the prefix is an
            // element.
            if (name.starts_with("app:")) {
                for (auto& [attribute, value] : attributes.items()) {
                    script_["applications"][name.substr(4)][attribute] = value;
                }
                continue;
            }
            for (auto& [attribute, value] : attributes.items()) {
                // Indexing creates what is missing, so a press can also bring a new element or
                // attribute into being.
                elements[name][attribute] = value;
            }
        }
    }
}

AXError ScriptedAccessibilityTree::set(const AXElement&, std::string_view attribute,
                                       const AXValue&) {
    ++calls_;
    return attribute == "AXManualAccessibility" ? AXError::success : AXError::attributeUnsupported;
}

AXReply ScriptedAccessibilityTree::visibleText(const AXElement& element) {
    ++calls_;
    auto& elements = script_["elements"];
    auto found = elements.find(element.reference);
    if (found == elements.end()) {
        return {AXError::invalidUIElement, {}};
    }
    // The text is an ordinary script entry, so "errors" can make it fail under the name
    // "visibleText".
    return value(element.pid, *found, "visibleText");
}

}  // namespace brimlatch::testing
