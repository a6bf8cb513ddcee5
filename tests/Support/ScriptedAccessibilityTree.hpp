// Another application's Accessibility tree played from a JSON script, for
// the jump and glance readers' tests:
//
//   {"trusted": true,
//    "applications": {"100": {"AXWindows": ["w1"], "AXFocusedWindow": "w1",
//                             "errors": {"AXWindows": -25204}}},
//    "elements": {"w1": {"AXRole": "AXWindow", "AXDocument": {"url": "file:///a"},
//                        "AXChildren": ["bar"]},
//                 "t1": {"AXSubrole": "AXTabButton", "AXValue": false,
//                        "press": {"select": true, "set": {"w1": {"AXDocument": "/b"}},
//                                  "delay": 60, "error": -25200, "ignored": true}},
//                 "term": {"AXRole": "AXTextArea", "visibleText": "$ ls"}}}
//
// An array of names is a list of elements; "AXFocusedWindow", "AXMainWindow",
// "AXFocusedUIElement" and "AXParent" name one element; {"url": …} is a URL.
// A press selects the pressed tab among its siblings ("select"), changes
// attributes ("set"), after "delay" milliseconds on the main actor's clock;
// "error" fails it, "ignored" makes it change nothing. A missing attribute
// is `noValue`, a missing element `invalidUIElement`.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Core/Runtime/TimerHandle.hpp"
#include "Platform/Desktop/AccessibilityTree.hpp"

namespace brimlatch::testing {

class ManualMainActor;

class ScriptedAccessibilityTree : public AccessibilityTree {
  public:
    explicit ScriptedAccessibilityTree(nlohmann::json script);

    bool isTrusted() override;
    AXReply copy(const AXElement& element, std::string_view attribute) override;
    AXError perform(const AXElement& element, std::string_view action) override;
    AXError set(const AXElement& element, std::string_view attribute,
                const AXValue& value) override;
    AXReply visibleText(const AXElement& element) override;

    /// The element named `name` in the script, as the application `pid` has it.
    static AXElement element(std::int32_t pid, const std::string& name) { return {pid, name}; }
    /// Every call made so far.
    int calls() const { return calls_; }
    /// The elements pressed or raised, in order ("name:AXPress").
    const std::vector<std::string>& actions() const { return actions_; }
    /// The script, which a test may change between calls.
    nlohmann::json& script() { return script_; }
    /// Adds a nested tree to the script's elements, each node an object of
    /// attributes with its "children" nested and an optional "id" (one is
    /// made up otherwise); "AXChildren" and "AXParent" are filled in. The
    /// root's name.
    static std::string addTree(nlohmann::json& script, const nlohmann::json& node,
                               const std::string& parent = {});
    /// Each call takes `cost` of the main actor's clock, as a slow
    /// application's answers would.
    void setCallCost(Duration cost, ManualMainActor& actor) {
        cost_ = cost;
        actor_ = &actor;
    }

  private:
    AXReply value(std::int32_t pid, const nlohmann::json& holder, std::string_view attribute);
    void apply(const std::string& pressed, const nlohmann::json& effect);

    void spend();

    nlohmann::json script_;
    int calls_ = 0;
    Duration cost_{};
    ManualMainActor* actor_ = nullptr;
    std::vector<std::string> actions_;
};

}  // namespace brimlatch::testing
