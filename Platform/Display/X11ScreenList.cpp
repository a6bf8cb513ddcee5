#include "Platform/Display/X11ScreenList.hpp"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include "Platform/Display/ScreenIdentity.hpp"
#include "Platform/Display/X11Connection.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

/// A reply, with its error (if any) taken off the connection.
template <typename Reply, typename Cookie>
Owned<Reply> answer(Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                    xcb_connection_t* connection, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Owned<Reply> reply(read(connection, cookie, &error));
    std::free(error);
    return reply;
}

std::string boundedName(std::string_view bytes) {
    return repairingUTF8(bytes.substr(0, X11ScreenList::nameLimit));
}

std::string atomName(xcb_connection_t* connection, xcb_atom_t atom) {
    auto reply = answer(xcb_get_atom_name_reply, connection, xcb_get_atom_name(connection, atom));
    if (!reply) {
        return {};
    }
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
    auto reply = answer(
        xcb_randr_get_output_property_reply, connection,
        xcb_randr_get_output_property(connection, output, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                      X11ScreenList::edidLimit / 4, 0, 0));
    if (!reply || reply->format != 8) {
        return {};
    }
    return {reinterpret_cast<const char*>(xcb_randr_get_output_property_data(reply.get())),
            static_cast<std::size_t>(xcb_randr_get_output_property_data_length(reply.get()))};
}

ServerRect intersection(const ServerRect& a, const ServerRect& b) {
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
    hasMonitors_ = version && (version->major_version > 1 ||
                               (version->major_version == 1 && version->minor_version >= 5));
}

X11ScreenList::~X11ScreenList() = default;

std::optional<ServerRect> X11ScreenList::workArea() {
    xcb_connection_t* c = connection_->get();
    xcb_window_t root = connection_->root();
    auto desktop = answer(xcb_get_property_reply, c,
                          xcb_get_property(c, 0, root, connection_->atom("_NET_CURRENT_DESKTOP"),
                                           XCB_ATOM_CARDINAL, 0, 1));
    std::uint32_t index = 0;
    if (desktop && desktop->format == 32 && xcb_get_property_value_length(desktop.get()) >= 4) {
        index = *static_cast<const std::uint32_t*>(xcb_get_property_value(desktop.get()));
    }
    if (index >= monitorLimit * 16) {
        index = 0;  // an absurd desktop number: the first desktop's area
    }
    auto area = answer(xcb_get_property_reply, c,
                       xcb_get_property(c, 0, root, connection_->atom("_NET_WORKAREA"),
                                        XCB_ATOM_CARDINAL, index * 4, 4));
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
    return ServerRect{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                      static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])};
}

std::vector<ScreenDescription> X11ScreenList::screens() {
    if (connection_->hasFailed()) {
        return {};
    }
    xcb_connection_t* c = connection_->get();
    std::vector<ScreenDescription> found;
    if (hasMonitors_) {
        auto monitors = answer(xcb_randr_get_monitors_reply, c,
                               xcb_randr_get_monitors(c, connection_->root(), 1));
        xcb_atom_t edidAtom = connection_->atom("EDID");
        if (monitors) {
            auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get());
            for (std::uint32_t n = 0; it.rem > 0 && n < monitorLimit;
                 xcb_randr_monitor_info_next(&it), ++n) {
                const xcb_randr_monitor_info_t* info = it.data;
                ScreenDescription screen;
                std::string edidBytes;
                if (xcb_randr_monitor_info_outputs_length(info) > 0) {
                    xcb_randr_output_t output = xcb_randr_monitor_info_outputs(info)[0];
                    screen.name = outputName(c, output);
                    edidBytes = edid(c, output, edidAtom);
                }
                if (screen.name.empty()) {
                    screen.name = atomName(c, info->name);
                }
                screen.identity = ScreenIdentity::identity(edidBytes, screen.name);
                screen.isBuiltIn = ScreenIdentity::isBuiltInConnector(screen.name);
                screen.isPrimary = info->primary != 0;
                screen.frame = {info->x, info->y, info->width, info->height};
                found.push_back(std::move(screen));
            }
        }
    }
    if (found.empty()) {
        // No monitors to ask about: the whole root window is one screen.
        auto geometry = answer(xcb_get_geometry_reply, c, xcb_get_geometry(c, connection_->root()));
        if (!geometry) {
            return {};
        }
        ScreenDescription screen;
        screen.name = "screen";
        screen.identity = ScreenIdentity::identity({}, screen.name);
        screen.isPrimary = true;
        screen.frame = {0, 0, geometry->width, geometry->height};
        found.push_back(std::move(screen));
    }
    auto area = workArea();
    for (ScreenDescription& screen : found) {
        screen.workArea = screen.frame;
        if (area) {
            ServerRect visible = intersection(screen.frame, *area);
            if (visible.width > 0 && visible.height > 0) {
                screen.workArea = visible;
            }
        }
    }
    std::stable_partition(found.begin(), found.end(),
                          [](const ScreenDescription& screen) { return screen.isPrimary; });
    return found;
}

}  // namespace brimlatch
