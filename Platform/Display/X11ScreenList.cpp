/*
 * Describes the screens of an X display by asking its server through xcb and waiting for each
 * reply. ScreenList::system() connects to the display that DISPLAY names or settles for NoScreens.
 * screens() then walks the X screens and gathers RandR monitors, the Xinerama heads if the default
 * X screen has more of those, or, failing both, the whole root window. Each frame is clipped to
 * the work area, and primary screens move to the front. A failed question gives an empty result,
 * so the next source is tried, while a lost connection empties the whole list.
 */
#include "Platform/Display/X11ScreenList.hpp"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <cstdlib>

#include "Platform/Display/ScreenIdentity.hpp"
#include "Platform/Display/X11Connection.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch {
namespace {

// xcb allocates replies with malloc(), so they must go back through free() and not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

/// A reply, with its error (if any) taken off the connection.
template <typename Reply, typename Cookie>
Owned<Reply> answer(Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                    xcb_connection_t* connection, Cookie cookie) {
    // With a null error pointer xcb would queue the error as an event, and nothing here reads
    // events. A failed request leaves the reply null, which the callers check.
    xcb_generic_error_t* error = nullptr;
    Owned<Reply> reply(read(connection, cookie, &error));
    std::free(error);
    return reply;
}

std::string boundedName(std::string_view bytes) {
    // The cut comes before the repair because it can split a multi-byte character and leave a
    // broken tail.
    return repairingUTF8(bytes.substr(0, X11ScreenList::nameLimit));
}

std::string atomName(xcb_connection_t* connection, xcb_atom_t atom) {
    auto reply = answer(xcb_get_atom_name_reply, connection, xcb_get_atom_name(connection, atom));
    if (!reply) {
        return {};
    }
    // The name in the reply has no terminating zero, so its length is passed along; the text
    // becomes a string of its own before the reply is freed.
    return boundedName({xcb_get_atom_name_name(reply.get()),
                        static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get()))});
}

std::string outputName(xcb_connection_t* connection, xcb_randr_output_t output) {
    auto reply = answer(xcb_randr_get_output_info_reply, connection,
                        xcb_randr_get_output_info(connection, output, XCB_CURRENT_TIME));
    if (!reply) {
        return {};
    }
    return boundedName(
        {reinterpret_cast<const char*>(xcb_randr_get_output_info_name(reply.get())),
         static_cast<std::size_t>(xcb_randr_get_output_info_name_length(reply.get()))});
}

std::string edid(xcb_connection_t* connection, xcb_randr_output_t output, xcb_atom_t property) {
    if (property == XCB_ATOM_NONE) {
        return {};
    }
    // The length of a property request counts 32-bit units, hence the division by 4: a limit of
    // 256 bytes would ask for 64.
    auto reply = answer(
        xcb_randr_get_output_property_reply, connection,
        xcb_randr_get_output_property(connection, output, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                      X11ScreenList::edidLimit / 4, 0, 0));
    // Format 8 means the property is a list of bytes; 16 or 32 would make the data length count
    // larger items.
    if (!reply || reply->format != 8) {
        return {};
    }
    return {reinterpret_cast<const char*>(xcb_randr_get_output_property_data(reply.get())),
            static_cast<std::size_t>(xcb_randr_get_output_property_data_length(reply.get()))};
}

ServerRect intersection(const ServerRect& a, const ServerRect& b) {
    // The edges are computed in 64 bits because x plus width can pass the 32-bit range. A frame at
    // 1920,0 of 1920x1080 and an area at 0,27 of 3840x1053 meet from 1920,27 to 3840,1080, which
    // gives 1920,27 and 1920x1053. The result is never larger than either input, so it fits 32
    // bits again.
    std::int64_t left = std::max(a.x, b.x);
    std::int64_t top = std::max(a.y, b.y);
    std::int64_t right =
        std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    if (right <= left || bottom <= top) {
        return {};
    }
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
            static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

}  // namespace

std::unique_ptr<ScreenList> ScreenList::system() {
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        if (auto list = X11ScreenList::connect(display)) {
            return list;
        }
    }
    return std::make_unique<NoScreens>();
}

std::unique_ptr<X11ScreenList> X11ScreenList::connect(const std::string& display) {
    auto connection = X11Connection::open(display);
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<X11ScreenList>(new X11ScreenList(std::move(connection)));
}

X11ScreenList::X11ScreenList(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    xcb_connection_t* c = connection_->get();
    auto version = answer(xcb_randr_query_version_reply, c, xcb_randr_query_version(c, 1, 5));
    // The monitor requests came with RandR 1.5, so 1.4 fails this test while 1.5 and 2.0 pass.
    // Without a reply the flag is false and monitors() returns nothing.
    hasMonitors_ = version && (version->major_version > 1 ||
                               (version->major_version == 1 && version->minor_version >= 5));
}

X11ScreenList::~X11ScreenList() = default;

std::optional<ServerRect> X11ScreenList::workArea(std::uint32_t root) {
    xcb_connection_t* c = connection_->get();
    auto desktop = answer(xcb_get_property_reply, c,
                          xcb_get_property(c, 0, root, connection_->atom("_NET_CURRENT_DESKTOP"),
                                           XCB_ATOM_CARDINAL, 0, 1));
    std::uint32_t index = 0;
    // The format and length are checked before the value is read, since a client may have stored
    // anything in the property. If it is missing or malformed, the index stays 0.
    if (desktop && desktop->format == 32 && xcb_get_property_value_length(desktop.get()) >= 4) {
        index = *static_cast<const std::uint32_t*>(xcb_get_property_value(desktop.get()));
    }
    if (index >= monitorLimit * 16) {
        index = 0;  // an absurd desktop number: the first desktop's area
    }
    // The property holds four cardinals for each desktop (x, y, width, height), and the offset
    // counts 32-bit units, so desktop 2 starts at 8. The bound above also keeps the product from
    // wrapping.
    auto area = answer(xcb_get_property_reply, c,
                       xcb_get_property(c, 0, root, connection_->atom("_NET_WORKAREA"),
                                        XCB_ATOM_CARDINAL, index * 4, 4));
    // Four cardinals are 16 bytes. A window manager may publish fewer areas than it has desktops,
    // so a short or failed read for a later desktop is tried again with the first one's area.
    if (!area || area->format != 32 || xcb_get_property_value_length(area.get()) < 16) {
        if (index == 0) {
            return std::nullopt;
        }
        area = answer(xcb_get_property_reply, c,
                      xcb_get_property(c, 0, root, connection_->atom("_NET_WORKAREA"),
                                       XCB_ATOM_CARDINAL, 0, 4));
        if (!area || area->format != 32 || xcb_get_property_value_length(area.get()) < 16) {
            return std::nullopt;
        }
    }
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(area.get()));
    // Cardinals beyond the coordinate range are no area at all.
    for (int i = 0; i < 4; ++i) {
        if (v[i] > 0x7fff) {
            return std::nullopt;
        }
    }
    // The values are at most 32767 here, so the casts to signed keep them. A negative coordinate
    // stored as a cardinal has already been refused as too large.
    return ServerRect{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                      static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])};
}

namespace {

/// A monitor's identity: its EDID's, else its name's. The monitors of X
/// screens besides the first are told apart from the first's by the screen's
/// number, since every X screen may name its outputs alike.
std::array<std::uint8_t, 16> monitorIdentity(const std::string& edidBytes, const std::string& name,
                                             int number) {
    // Without an EDID, "DP-1" on X screen 1 is digested as "DP-1@screen1", while on X screen 0 it
    // stays "DP-1".
    return ScreenIdentity::identity(edidBytes,
                                    number == 0 ? name : name + "@screen" + std::to_string(number));
}

}  // namespace

std::vector<ScreenDescription> X11ScreenList::monitors(std::uint32_t root, int number,
                                                       bool isDefault) {
    xcb_connection_t* c = connection_->get();
    std::vector<ScreenDescription> found;
    if (!hasMonitors_) {
        return found;
    }
    // The last argument asks for active monitors only, so those that show nothing are left out.
    auto reply = answer(xcb_randr_get_monitors_reply, c, xcb_randr_get_monitors(c, root, 1));
    if (!reply) {
        return found;
    }
    // The atom is looked up once before the loop, which saves a round trip for each monitor.
    xcb_atom_t edidAtom = connection_->atom("EDID");
    auto it = xcb_randr_get_monitors_monitors_iterator(reply.get());
    for (std::uint32_t n = 0; it.rem > 0 && n < monitorLimit;
         xcb_randr_monitor_info_next(&it), ++n) {
        const xcb_randr_monitor_info_t* info = it.data;
        ScreenDescription screen;
        std::string edidBytes;
        // A monitor can span several outputs, and the first one supplies both the name and the
        // EDID. A monitor without outputs, or whose output has no name, falls back to the
        // monitor's own name, which must be settled before the identity is derived from it.
        if (xcb_randr_monitor_info_outputs_length(info) > 0) {
            xcb_randr_output_t output = xcb_randr_monitor_info_outputs(info)[0];
            screen.name = outputName(c, output);
            edidBytes = edid(c, output, edidAtom);
        }
        if (screen.name.empty()) {
            screen.name = atomName(c, info->name);
        }
        screen.identity = monitorIdentity(edidBytes, screen.name, number);
        screen.isBuiltIn = ScreenIdentity::isBuiltInConnector(screen.name);
        // A primary flag on another X screen is ignored, so only monitors of the default one can
        // move to the front of the list.
        screen.isPrimary = isDefault && info->primary != 0;
        screen.frame = {info->x, info->y, info->width, info->height};
        screen.xScreen = number;
        found.push_back(std::move(screen));
    }
    return found;
}

std::vector<ScreenDescription> X11ScreenList::heads() {
    xcb_connection_t* c = connection_->get();
    std::vector<ScreenDescription> found;
    // A request of an extension the server lacks would end the connection.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xinerama_id);
    if (!extension || !extension->present) {
        return found;
    }
    // The extension can be present yet inactive, in which case the state is zero and there are no
    // heads to list.
    auto active = answer(xcb_xinerama_is_active_reply, c, xcb_xinerama_is_active(c));
    if (!active || !active->state) {
        return found;
    }
    auto reply = answer(xcb_xinerama_query_screens_reply, c, xcb_xinerama_query_screens(c));
    if (!reply) {
        return found;
    }
    const xcb_xinerama_screen_info_t* info = xcb_xinerama_query_screens_screen_info(reply.get());
    const int count = std::min<int>(xcb_xinerama_query_screens_screen_info_length(reply.get()),
                                    static_cast<int>(monitorLimit));
    for (int n = 0; n < count; ++n) {
        ScreenDescription screen;
        screen.name = "head-" + std::to_string(n);
        // Xinerama reports no connector or EDID, so the identity comes from the head's position:
        // the second head is digested as "head-1" whichever monitor it is.
        screen.identity = ScreenIdentity::identity({}, screen.name);
        // Xinerama lists the head the desktop starts on first.
        screen.isPrimary = n == 0;
        screen.frame = {info[n].x_org, info[n].y_org, info[n].width, info[n].height};
        found.push_back(std::move(screen));
    }
    return found;
}

std::vector<ScreenDescription> X11ScreenList::screens() {
    if (connection_->hasFailed()) {
        return {};
    }
    xcb_connection_t* c = connection_->get();
    std::vector<ScreenDescription> found;
    int number = 0;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(c)); roots.rem > 0;
         xcb_screen_next(&roots), ++number) {
        const xcb_screen_t* root = roots.data;
        // The connection's root is the one its display name selected, so with ":0.1" the second X
        // screen is the default.
        const bool isDefault = root->root == connection_->root();
        auto screens = monitors(root->root, number, isDefault);
        // With one monitor and two heads the heads win; with one of each the monitor stays, since
        // it carries the better name and identity.
        if (isDefault && screens.size() <= 1) {
            // One X screen spread over several heads (Xinerama): RandR may
            // tell of one monitor, or only the first head.
            if (auto spread = heads(); spread.size() > screens.size()) {
                screens = std::move(spread);
            }
        }
        if (screens.empty()) {
            // No monitors to ask about: the whole root window is one screen.
            ScreenDescription screen;
            screen.name = "screen";
            // The number keeps these fallback screens apart: the first X screen digests "screen",
            // the second "screen@screen1".
            screen.identity = monitorIdentity({}, screen.name, number);
            screen.isPrimary = isDefault;
            screen.frame = {0, 0, root->width_in_pixels, root->height_in_pixels};
            screens.push_back(std::move(screen));
        }
        auto area = workArea(root->root);
        for (ScreenDescription& screen : screens) {
            // Set here for every source, because heads() and the whole-root fallback leave it at
            // 0.
            screen.xScreen = number;
            screen.workArea = screen.frame;
            if (area) {
                ServerRect visible = intersection(screen.frame, *area);
                // The work area covers the whole desktop and may miss a screen entirely. An area
                // at 1920,0 of 1920x1080 shares nothing with a screen at 0,0 of the same size,
                // which then keeps its full frame as its work area.
                if (visible.width > 0 && visible.height > 0) {
                    screen.workArea = visible;
                }
            }
        }
        // The default X screen's monitors first: the desktop starts there.
        found.insert(isDefault ? found.begin() : found.end(), screens.begin(), screens.end());
    }
    if (connection_->hasFailed()) {
        // The display went away while it was asked.
        return {};
    }
    // The partition is stable so that the others keep their order: A, B, C with B primary becomes
    // B, A, C.
    std::stable_partition(found.begin(), found.end(),
                          [](const ScreenDescription& screen) { return screen.isPrimary; });
    return found;
}

}  // namespace brimlatch
