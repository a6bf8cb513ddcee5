// Tabs and text of other applications through AT-SPI 2, the desktop's
// accessibility bus, over a window level that lists the windows.
//
// The accessibility bus is the one whose address org.a11y.Bus gives on the
// session bus; an application there is the connection whose process is the
// window's. A window's children are those of the application's one frame
// named as the window is titled. Page tab lists stand for "AXTabGroup",
// page tabs for "AXTabButton"s whose value is their selected state, and
// terminals for "AXTextArea"s whose visible text is what lies between the
// text offsets at their corners. Without an accessibility bus there are no
// tabs and no text, and the windows still work.
//
// Applications publish this only where their toolkit does: VTE terminals
// (GNOME Terminal) always, Qt ones only while the desktop's accessibility
// switch is on, which this reader never flips.
#pragma once

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

#include <map>
#include <memory>
#include <optional>

#include "Platform/Desktop/AccessibilityTree.hpp"

class QDBusMessage;

namespace brimlatch {

class AtSpiAccessibilityTree : public AccessibilityTree {
  public:
    /// Elements visited at most when looking for the focused one.
    static constexpr int focusSearchLimit = 4000;

    /// Over `windows`, on the accessibility bus of this login's session bus.
    explicit AtSpiAccessibilityTree(std::shared_ptr<AccessibilityTree> windows);
    /// Over `windows`, on the accessibility bus that `session` names (tests
    /// start a session bus of their own).
    AtSpiAccessibilityTree(std::shared_ptr<AccessibilityTree> windows, QDBusConnection session);
    ~AtSpiAccessibilityTree() override;

    /// The reader of this login's desktop: windows of the display DISPLAY
    /// names, with tabs and text where the accessibility bus answers; the
    /// unavailable reader without a display.
    static std::shared_ptr<AccessibilityTree> system();

    /// Whether an accessibility bus answered.
    bool hasAccessibilityBus() const;

    bool isTrusted() override;
    AXReply copy(const AXElement& element, std::string_view attribute) override;
    AXError perform(const AXElement& element, std::string_view action) override;
    AXError set(const AXElement& element, std::string_view attribute,
                const AXValue& value) override;
    AXReply visibleText(const AXElement& element) override;

    /// The method call that asks the session bus for the accessibility bus.
    static QDBusMessage busAddressCall();
    /// The call that presses the page tab at `index` of the list at `path`.
    static QDBusMessage selectChildCall(const QString& service, const QString& path, int index);

  private:
    struct Node {
        QString service;
        QString path;
    };
    struct Answer;

    static std::optional<Node> node(const AXElement& element);
    static AXElement element(std::int32_t pid, const Node& node);
    Answer call(const Node& node, const QString& interface, const QString& method,
                const QList<QVariant>& arguments = {});
    Answer property(const Node& node, const QString& name);
    /// The application's connection on the accessibility bus.
    std::optional<QString> service(std::int32_t pid);
    /// The frame that stands for an X11 window of the application.
    std::optional<Node> frame(const AXElement& window, AXError& error);
    AXReply children(std::int32_t pid, const Node& node);
    AXReply focusedElement(std::int32_t pid);
    AXReply nodeAttribute(const AXElement& element, const Node& node, std::string_view attribute);

    std::shared_ptr<AccessibilityTree> windows_;
    std::optional<QDBusConnection> bus_;
    QString busName_;
    std::map<std::int32_t, QString> services_;
};

}  // namespace brimlatch
