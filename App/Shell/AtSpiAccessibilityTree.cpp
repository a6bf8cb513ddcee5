/*
 * Answers Accessibility API style queries from two sources: a window-level tree handed in at
 * construction, and the AT-SPI bus reached by blocking D-Bus calls. An element whose reference
 * carries the AT-SPI prefix names a bus connection and an object path, and is read over the bus;
 * other elements go to the window tree. Two queries cross over: a window's children, found by
 * matching its title to an AT-SPI frame, and an application's focused element. Both first turn the
 * pid into a bus name, which is cached. Without a bus, only the window tree answers.
 */
#include "App/Shell/AtSpiAccessibilityTree.hpp"

#include <QtCore/QAtomicInt>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "Platform/Desktop/X11AccessibilityTree.hpp"

namespace brimlatch {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr std::string_view referencePrefix = "atspi:";
// Bounds a single D-Bus call, not a whole query: a method that makes four calls can block for up
// to four times this long.
constexpr int timeoutMilliseconds = static_cast<int>(AccessibilityTree::messagingTimeout.count());

// Bits of AT-SPI's state set.
constexpr int stateActive = 1;
constexpr int stateFocused = 12;
constexpr int stateSelected = 23;

// The state set arrives as 32-bit words, lowest bits first: bit 12 is bit 12 of word 0, and bit 40
// would be bit 8 of word 1. A word the peer did not send counts as all bits clear, so an empty
// list has no state set.
bool hasState(const QList<uint>& states, int bit) {
    int word = bit / 32;
    return word < states.size() && (states[word] >> (bit % 32)) & 1u;
}

/// AT-SPI's role names in the Accessibility API's words.
QString roleFor(const QString& atspi) {
    // Not reversible, since filler and panel both become AXGroup. Code that needs the exact AT-SPI
    // role, such as the page tab checks below, must compare the raw role name instead.
    static const std::map<QString, QString> roles = {
        {QStringLiteral("page tab list"), QStringLiteral("AXTabGroup")},
        {QStringLiteral("page tab"), QStringLiteral("AXRadioButton")},
        {QStringLiteral("terminal"), QStringLiteral("AXTextArea")},
        {QStringLiteral("frame"), QStringLiteral("AXWindow")},
        {QStringLiteral("push button"), QStringLiteral("AXButton")},
        {QStringLiteral("filler"), QStringLiteral("AXGroup")},
        {QStringLiteral("panel"), QStringLiteral("AXGroup")},
        {QStringLiteral("menu bar"), QStringLiteral("AXMenuBar")},
        {QStringLiteral("scroll bar"), QStringLiteral("AXScrollBar")},
        {QStringLiteral("text"), QStringLiteral("AXTextField")},
        {QStringLiteral("label"), QStringLiteral("AXStaticText")},
    };
    auto found = roles.find(atspi);
    return found == roles.end() ? QStringLiteral("AXUnknown") : found->second;
}

/// An error reply's code: a peer that did not answer in time cannot
/// complete; one that went away names no element any more.
AXError errorOf(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut")) {
        return AXError::cannotComplete;
    }
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return AXError::invalidUIElement;
    }
    // The object is there but does not implement what was asked, which differs from an element
    // that is gone.
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface")) {
        return AXError::attributeUnsupported;
    }
    return AXError::failure;
}

// Properties.Get wraps its result in a D-Bus variant. This takes off that one layer and passes any
// other value through unchanged.
QVariant unwrapped(QVariant value) {
    if (value.canConvert<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

/// An (so) reference to another accessible.
std::optional<std::pair<QString, QString>> reference(const QVariant& value) {
    // Qt leaves a structure it has no registered type for as a QDBusArgument still to be read. The
    // kind is checked before reading, so a reply of another shape gives no reference rather than a
    // garbled one.
    if (!value.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    // Const matters: on a non-const QDBusArgument, beginStructure picks the overload that writes
    // instead of the one that reads.
    const auto argument = qvariant_cast<QDBusArgument>(value);
    if (argument.currentType() != QDBusArgument::StructureType) {
        return std::nullopt;
    }
    QString service;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    return std::make_pair(service, path.path());
}

/// An a(so) list of accessibles.
std::vector<std::pair<QString, QString>> references(const QVariant& value) {
    std::vector<std::pair<QString, QString>> found;
    if (!value.canConvert<QDBusArgument>()) {
        return found;
    }
    const auto argument = qvariant_cast<QDBusArgument>(value);
    if (argument.currentType() != QDBusArgument::ArrayType) {
        return found;
    }
    // The read position is shared by all these calls, so each structure has to be entered, read in
    // the order service then path, and left before atEnd can tell whether another entry follows.
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        found.emplace_back(service, path.path());
    }
    argument.endArray();
    return found;
}

// The words may still be unread in a QDBusArgument or already be a list. A value of neither kind,
// such as the invalid one of an empty answer, gives an empty list, in which hasState finds
// nothing.
QList<uint> states(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QList<uint>>(value);
    }
    return value.value<QList<uint>>();
}

}  // namespace

// A reply reduced to a code and its arguments. On failure the list is empty, and first() then
// gives an invalid QVariant, which converts to an empty string, 0 or false. Callers can therefore
// convert without checking the size, but must look at the error where those defaults would mean
// something.
struct AtSpiAccessibilityTree::Answer {
    AXError error = AXError::success;
    QList<QVariant> values;
    QVariant first() const { return values.isEmpty() ? QVariant() : values.constFirst(); }
};

AtSpiAccessibilityTree::AtSpiAccessibilityTree(std::shared_ptr<AccessibilityTree> windows)
    : AtSpiAccessibilityTree(std::move(windows), QDBusConnection::sessionBus()) {}

AtSpiAccessibilityTree::AtSpiAccessibilityTree(std::shared_ptr<AccessibilityTree> windows,
                                               QDBusConnection session)
    : windows_(std::move(windows)) {
    // The session bus serves only to learn the address of the separate accessibility bus. Each
    // early return leaves bus_ empty, and queries on windows still work through the window tree.
    if (!session.isConnected()) {
        return;
    }
    QDBusMessage reply = session.call(busAddressCall(), QDBus::Block, timeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        return;
    }
    const QString address = reply.arguments().constFirst().toString();
    if (address.isEmpty()) {
        return;
    }
    // A name per reader: each holds a connection of its own.
    static QAtomicInt readers;
    // Qt keeps connections by name for the whole process, and a repeated name would return the
    // existing connection, which another reader's destructor could then close. The counter only
    // has to give distinct numbers, so relaxed ordering is enough.
    busName_ = QStringLiteral("brimlatch-a11y-%1").arg(readers.fetchAndAddRelaxed(1));
    QDBusConnection bus = QDBusConnection::connectToBus(address, busName_);
    if (bus.isConnected()) {
        bus_ = bus;
    } else {
        // Qt keeps the name even when connecting failed. It is released here because the
        // destructor does so only when bus_ is set.
        QDBusConnection::disconnectFromBus(busName_);
    }
}

AtSpiAccessibilityTree::~AtSpiAccessibilityTree() {
    if (bus_) {
        // Qt closes a connection only once no QDBusConnection object refers to it, so this
        // reference is dropped before the name is.
        bus_.reset();
        QDBusConnection::disconnectFromBus(busName_);
    }
}

QDBusMessage AtSpiAccessibilityTree::busAddressCall() {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
}

// Only builds the message. The service and path are those of the list that holds the child, not of
// the child itself.
QDBusMessage AtSpiAccessibilityTree::selectChildCall(const QString& service, const QString& path,
                                                     int index) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.a11y.atspi.Selection"), QStringLiteral("SelectChild"));
    call << index;
    return call;
}

// An empty DISPLAY counts as unset. Without an X11 window tree the AT-SPI bus is not tried at all,
// because the title matching that leads into it starts from those windows.
std::shared_ptr<AccessibilityTree> AtSpiAccessibilityTree::system() {
    const char* display = std::getenv("DISPLAY");
    auto windows = display && *display ? X11AccessibilityTree::connect(display) : nullptr;
    if (!windows) {
        return std::make_shared<UnavailableAccessibilityTree>();
    }
    return std::make_shared<AtSpiAccessibilityTree>(std::move(windows));
}

bool AtSpiAccessibilityTree::hasAccessibilityBus() const {
    return bus_.has_value();
}

// Speaks for the window tree alone; whether the accessibility bus was reached is a separate
// question, answered by hasAccessibilityBus.
bool AtSpiAccessibilityTree::isTrusted() {
    return windows_->isTrusted();
}

// Splits a reference at its first space: "atspi::1.42 /org/a11y/atspi/accessible/7" gives the
// service ":1.42" and the path after it. The split is unambiguous because neither a bus name nor
// an object path can contain a space. No node means the element belongs to the window tree, and
// callers route it there.
std::optional<AtSpiAccessibilityTree::Node> AtSpiAccessibilityTree::node(const AXElement& element) {
    std::string_view reference = element.reference;
    if (!reference.starts_with(referencePrefix)) {
        return std::nullopt;
    }
    reference.remove_prefix(referencePrefix.size());
    auto space = reference.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    return Node{QString::fromUtf8(reference.data(), static_cast<qsizetype>(space)),
                QString::fromUtf8(reference.data() + space + 1,
                                  static_cast<qsizetype>(reference.size() - space - 1))};
}

// The inverse of node(), so both must change together. The pid is carried along from the element
// that was asked about, since the reference itself does not hold it.
AXElement AtSpiAccessibilityTree::element(std::int32_t pid, const Node& node) {
    return {pid, std::string(referencePrefix) + node.service.toStdString() + " " +
                     node.path.toStdString()};
}

// One blocking round trip. A missing bus becomes apiDisabled and an error reply is translated by
// errorOf, so callers need no D-Bus knowledge to pass a failure on.
AtSpiAccessibilityTree::Answer AtSpiAccessibilityTree::call(const Node& node,
                                                            const QString& interface,
                                                            const QString& method,
                                                            const QList<QVariant>& arguments) {
    if (!bus_) {
        return {AXError::apiDisabled, {}};
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    QDBusMessage reply = bus_->call(message, QDBus::Block, timeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return {errorOf(reply), {}};
    }
    return {AXError::success, reply.arguments()};
}

// Reads properties of the Accessible interface only; the name of that interface is fixed in the
// arguments.
AtSpiAccessibilityTree::Answer AtSpiAccessibilityTree::property(const Node& node,
                                                                const QString& name) {
    Answer answer = call(node, QStringLiteral("org.freedesktop.DBus.Properties"),
                         QStringLiteral("Get"), {accessibleInterface, name});
    if (answer.error == AXError::success) {
        answer.values = {unwrapped(answer.first())};
    }
    return answer;
}

// Finds the connection owned by a process by asking the bus daemon for the pid behind each name,
// which can cost one call per connection. A hit is cached until frame() finds it failing; a miss
// is not cached, so an application that joins the bus later is found on the next query.
std::optional<QString> AtSpiAccessibilityTree::service(std::int32_t pid) {
    if (!bus_) {
        return std::nullopt;
    }
    if (auto known = services_.find(pid); known != services_.end()) {
        return known->second;
    }
    const Node daemon{QStringLiteral("org.freedesktop.DBus"),
                      QStringLiteral("/org/freedesktop/DBus")};
    const QString interface = QStringLiteral("org.freedesktop.DBus");
    Answer names = call(daemon, interface, QStringLiteral("ListNames"));
    for (const QString& name : names.first().toStringList()) {
        // Every connection has a unique name starting with a colon, so well-known names would only
        // repeat the same owners. Names already cached for another pid are skipped to save a call.
        if (!name.startsWith(QLatin1Char(':')) ||
            std::any_of(services_.begin(), services_.end(),
                        [&](const auto& entry) { return entry.second == name; })) {
            continue;
        }
        Answer owner =
            call(daemon, interface, QStringLiteral("GetConnectionUnixProcessID"), {name});
        // A connection that closed after the listing answers with an error and is passed over.
        if (owner.error == AXError::success && owner.first().toUInt() == static_cast<uint>(pid)) {
            services_[pid] = name;
            return name;
        }
    }
    return std::nullopt;
}

// Finds the AT-SPI frame whose name equals the window's title. No frame with the error left
// untouched means that none could be told for certain; a changed error means that the search
// itself failed. copy() relies on this difference.
std::optional<AtSpiAccessibilityTree::Node> AtSpiAccessibilityTree::frame(const AXElement& window,
                                                                          AXError& error) {
    AXReply title = windows_->copy(window, "AXTitle");
    const auto* text = std::get_if<std::string>(&title.value);
    if (title.error != AXError::success || !text) {
        // The title was read but is not text, so there is nothing to match against.
        error = title.error == AXError::success ? AXError::noValue : title.error;
        return std::nullopt;
    }
    auto connection = service(window.pid);
    if (!connection) {
        return std::nullopt;
    }
    Answer frames =
        call({*connection, rootPath}, accessibleInterface, QStringLiteral("GetChildren"));
    if (frames.error != AXError::success) {
        // An application that went away may come back under another name.
        services_.erase(window.pid);
        error = frames.error;
        return std::nullopt;
    }
    std::optional<Node> found;
    for (const auto& [service, path] : references(frames.first())) {
        Node candidate{service, path};
        Answer name = property(candidate, QStringLiteral("Name"));
        // Stops at the first timeout: asking an unresponsive application about its remaining
        // frames could block for a full timeout each time.
        if (name.error == AXError::cannotComplete) {
            error = name.error;
            return std::nullopt;
        }
        if (name.first().toString() == QString::fromStdString(*text)) {
            if (found) {
                return std::nullopt;  // two frames of that name: neither is known to be it
            }
            found = candidate;
        }
    }
    // Returned only after all frames were compared, since a second match may come last.
    return found;
}

AXReply AtSpiAccessibilityTree::children(std::int32_t pid, const Node& node) {
    Answer answer = call(node, accessibleInterface, QStringLiteral("GetChildren"));
    if (answer.error != AXError::success) {
        return {answer.error, {}};
    }
    std::vector<AXElement> elements;
    for (const auto& [service, path] : references(answer.first())) {
        elements.push_back(element(pid, {service, path}));
    }
    return {AXError::success, std::move(elements)};
}

// Works in two stages: takes the first frame that reports itself active, then searches below it
// for the element with the focused state. An application with no active frame has no focused
// element here, and its other frames are not searched.
AXReply AtSpiAccessibilityTree::focusedElement(std::int32_t pid) {
    auto connection = service(pid);
    if (!connection) {
        return {AXError::noValue, {}};
    }
    Answer frames =
        call({*connection, rootPath}, accessibleInterface, QStringLiteral("GetChildren"));
    if (frames.error != AXError::success) {
        return {frames.error, {}};
    }
    std::optional<Node> active;
    for (const auto& [service, path] : references(frames.first())) {
        Node candidate{service, path};
        Answer state = call(candidate, accessibleInterface, QStringLiteral("GetState"));
        if (state.error == AXError::success && hasState(states(state.first()), stateActive)) {
            active = candidate;
            break;
        }
    }
    if (!active) {
        return {AXError::noValue, {}};
    }
    // Breadth first: the focused element of a window sits near its top more
    // often than deep in a long list.
    std::deque<Node> queue{*active};
    // The limit counts nodes taken off the queue, each costing up to two blocking calls. It also
    // ends the walk if the tree refers back to itself, as visited nodes are not remembered.
    for (int visited = 0; !queue.empty() && visited < focusSearchLimit; ++visited) {
        Node current = queue.front();
        queue.pop_front();
        Answer state = call(current, accessibleInterface, QStringLiteral("GetState"));
        // A timeout ends the search, while any other error only means that this node does not
        // count as focused.
        if (state.error == AXError::cannotComplete) {
            return {state.error, {}};
        }
        // Visit 0 is the frame itself, which is expanded but not reported as the focused element.
        if (visited > 0 && hasState(states(state.first()), stateFocused)) {
            return {AXError::success, element(pid, current)};
        }
        // A failed call has no values, so it adds no children and the walk goes on with the queue.
        Answer children = call(current, accessibleInterface, QStringLiteral("GetChildren"));
        for (const auto& [service, path] : references(children.first())) {
            queue.push_back({service, path});
        }
    }
    return {AXError::noValue, {}};
}

// Routes a query by the kind of element: application, window or AT-SPI node. Children of a window
// are the only window attribute that leads into AT-SPI.
AXReply AtSpiAccessibilityTree::copy(const AXElement& element, std::string_view attribute) {
    if (element.isApplication()) {
        if (attribute == "AXFocusedUIElement" && bus_) {
            return focusedElement(element.pid);
        }
        return windows_->copy(element, attribute);
    }
    auto atspi = node(element);
    if (!atspi) {
        if (attribute != "AXChildren") {
            return windows_->copy(element, attribute);
        }
        // A window's own level has no children; the frame's are its.
        AXReply own = windows_->copy(element, attribute);
        // The window tree is asked first, so that its own failure is reported as it is and its
        // answer is at hand as the fallback.
        if (own.error != AXError::success || !bus_) {
            return own;
        }
        AXError error = AXError::success;
        auto found = frame(element, error);
        if (!found) {
            // When no frame could be told, the window's own answer stands. Other errors, such as a
            // timeout, are passed on, so that a caller does not take a busy application for a
            // window without children.
            return error == AXError::success || error == AXError::noValue ? own
                                                                          : AXReply{error, {}};
        }
        return children(element.pid, *found);
    }
    return nodeAttribute(element, *atspi, attribute);
}

// Translates one attribute into the AT-SPI call or property that holds it. Failures keep their
// code, noValue means the attribute is understood but empty for this node, and
// attributeUnsupported is left for names not handled here.
AXReply AtSpiAccessibilityTree::nodeAttribute(const AXElement& element, const Node& node,
                                              std::string_view attribute) {
    auto roleName = [&]() -> std::optional<QString> {
        Answer role = call(node, accessibleInterface, QStringLiteral("GetRoleName"));
        if (role.error != AXError::success) {
            return std::nullopt;
        }
        return role.first().toString();
    };
    if (attribute == "AXRole" || attribute == "AXSubrole") {
        Answer role = call(node, accessibleInterface, QStringLiteral("GetRoleName"));
        if (role.error != AXError::success) {
            return {role.error, {}};
        }
        QString name = role.first().toString();
        if (attribute == "AXRole") {
            return {AXError::success, roleFor(name).toStdString()};
        }
        if (name == QLatin1String("page tab")) {
            return {AXError::success, std::string("AXTabButton")};
        }
        return {AXError::noValue, {}};
    }
    if (attribute == "AXTitle" || attribute == "AXDescription") {
        Answer text = property(
            node, attribute == "AXTitle" ? QStringLiteral("Name") : QStringLiteral("Description"));
        if (text.error != AXError::success) {
            return {text.error, {}};
        }
        return {AXError::success, text.first().toString().toStdString()};
    }
    if (attribute == "AXValue" || attribute == "AXFocused") {
        // A role that could not be read is an empty optional, which compares unequal to the name,
        // so it also ends in noValue.
        if (attribute == "AXValue" && roleName() != QStringLiteral("page tab")) {
            return {AXError::noValue, {}};
        }
        Answer state = call(node, accessibleInterface, QStringLiteral("GetState"));
        if (state.error != AXError::success) {
            return {state.error, {}};
        }
        // For a page tab the value is whether it is selected, so both attributes come from the
        // same state set and differ only in the bit.
        int bit = attribute == "AXValue" ? stateSelected : stateFocused;
        return {AXError::success, hasState(states(state.first()), bit)};
    }
    if (attribute == "AXChildren") {
        return children(element.pid, node);
    }
    if (attribute == "AXParent") {
        Answer parent = property(node, QStringLiteral("Parent"));
        // A successful reply that holds no readable reference becomes noValue below, not an error.
        auto found = parent.error == AXError::success ? reference(parent.first()) : std::nullopt;
        if (!found) {
            return {parent.error == AXError::success ? AXError::noValue : parent.error, {}};
        }
        // Qualified because the parameter named element hides the member function.
        return {AXError::success,
                AtSpiAccessibilityTree::element(element.pid, {found->first, found->second})};
    }
    if (attribute == "AXDocument") {
        return {AXError::noValue, {}};
    }
    return {AXError::attributeUnsupported, {}};
}

// On AT-SPI nodes only AXPress on a page tab is carried out. The role is read first, so other
// elements are refused before anything is selected.
AXError AtSpiAccessibilityTree::perform(const AXElement& element, std::string_view action) {
    auto atspi = node(element);
    if (!atspi) {
        return windows_->perform(element, action);
    }
    if (action != "AXPress") {
        return AXError::actionUnsupported;
    }
    Answer role = call(*atspi, accessibleInterface, QStringLiteral("GetRoleName"));
    if (role.error != AXError::success) {
        return role.error;
    }
    if (role.first().toString() != QLatin1String("page tab")) {
        return AXError::actionUnsupported;
    }
    // A page tab is pressed by selecting it in its list.
    Answer parent = property(*atspi, QStringLiteral("Parent"));
    auto list = parent.error == AXError::success ? reference(parent.first()) : std::nullopt;
    if (!list) {
        return parent.error == AXError::success ? AXError::failure : parent.error;
    }
    // SelectChild takes a position, not a reference: a tab whose index is 2 is pressed by
    // SelectChild(2) on its parent. The index is read right before use, because it shifts when
    // tabs are opened, closed or moved.
    Answer index = call(*atspi, accessibleInterface, QStringLiteral("GetIndexInParent"));
    if (index.error != AXError::success) {
        return index.error;
    }
    // bus_ is known to be set here: without it, the role call above would have failed with
    // apiDisabled and returned.
    QDBusMessage reply =
        bus_->call(selectChildCall(list->first, list->second, index.first().toInt()), QDBus::Block,
                   timeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return errorOf(reply);
    }
    // The call can be delivered and still be refused by the list. A reply without arguments reads
    // as false and counts as a failure too.
    return reply.arguments().value(0).toBool() ? AXError::success : AXError::failure;
}

// Goes to the window tree for every element, with no AT-SPI call made, so the result is whatever
// that tree answers.
AXError AtSpiAccessibilityTree::set(const AXElement& element, std::string_view attribute,
                                    const AXValue& value) {
    return windows_->set(element, attribute, value);
}

// Gets the text on screen in three steps: the element's box, the character offsets at its top left
// and bottom right corners, and the text between those offsets. Scrolled-out text is left out
// because its offsets lie outside that range.
AXReply AtSpiAccessibilityTree::visibleText(const AXElement& element) {
    auto atspi = node(element);
    if (!atspi) {
        return windows_->visibleText(element);
    }
    const QString component = QStringLiteral("org.a11y.atspi.Component");
    const QString text = QStringLiteral("org.a11y.atspi.Text");
    // The same coordinate type goes into all three position calls, so the corners are given in the
    // system the box was measured in.
    const uint screen = 0;
    Answer extents = call(*atspi, component, QStringLiteral("GetExtents"), {screen});
    if (extents.error != AXError::success) {
        return {extents.error, {}};
    }
    int x = 0, y = 0, width = 0, height = 0;
    if (extents.first().canConvert<QDBusArgument>()) {
        const auto box = qvariant_cast<QDBusArgument>(extents.first());
        box.beginStructure();
        box >> x >> y >> width >> height;
        box.endStructure();
    }
    // Also reached when the reply held no box, since the four numbers then stay 0.
    if (width <= 0 || height <= 0) {
        return {AXError::noValue, {}};
    }
    Answer first = call(*atspi, text, QStringLiteral("GetOffsetAtPoint"), {x, y, screen});
    // The last pixel inside the box, not the edge beyond it: x 100 with width 800 gives 899.
    Answer last = call(*atspi, text, QStringLiteral("GetOffsetAtPoint"),
                       {x + width - 1, y + height - 1, screen});
    if (first.error != AXError::success || last.error != AXError::success) {
        return {first.error != AXError::success ? first.error : last.error, {}};
    }
    // A negative offset means no character lies at the corner, and the text is then taken from its
    // beginning.
    int start = std::max(0, first.first().toInt());
    // -1 asks for the text up to its end: a corner past the last character.
    int end = last.first().toInt() < 0 ? -1 : last.first().toInt() + 1;
    Answer shown = call(*atspi, text, QStringLiteral("GetText"), {start, end});
    if (shown.error != AXError::success) {
        return {shown.error, {}};
    }
    return {AXError::success, shown.first().toString().toStdString()};
}

}  // namespace brimlatch
