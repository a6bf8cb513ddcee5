/*
 * Reads back from an X server what its screen shows and what shape it gives a window, and compares
 * colours with some tolerance. Each reading opens a connection of its own, sends its requests and
 * waits for the replies, so two readings share no state. A failed connection, a missing reply or a
 * picture that comes up short gives an empty optional, not a partial result.
 */
#include "tests/Support/ScreenPixels.hpp"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Platform/Display/X11Connection.hpp"

namespace brimlatch::testing {
namespace {

// xcb hands a reply over as malloc'd memory that the caller must release with free(), which
// unique_ptr's default delete would not do.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

}  // namespace

std::optional<ScreenImage> grabScreen(const std::string& display) {
    auto connection = X11Connection::open(display);
    if (!connection) {
        return std::nullopt;
    }
    xcb_connection_t* c = connection->get();
    Owned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, connection->root()), nullptr));
    if (!geometry) {
        return std::nullopt;
    }
    ScreenImage image{geometry->width, geometry->height, {}};
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    // A band at a time: one request's reply must stay under the server's
    // request size limit.
    constexpr int band = 64;
    for (int top = 0; top < image.height; top += band) {
        // The last band is cut to the rows left: a height of 1080 gives sixteen bands of 64 rows
        // and one of 56.
        const int rows = std::min(band, image.height - top);
        Owned<xcb_get_image_reply_t> reply(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection->root(), 0,
                                              static_cast<std::int16_t>(top), geometry->width,
                                              static_cast<std::uint16_t>(rows), ~0u),
                                nullptr));
        // The loop below copies four bytes for each pixel, so a shorter reply would be read past
        // its end.
        if (!reply || xcb_get_image_data_length(reply.get()) < image.width * rows * 4) {
            return std::nullopt;
        }
        const std::uint8_t* data = xcb_get_image_data(reply.get());
        for (int index = 0; index < image.width * rows; ++index) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + index * 4, 4);
            // The top byte carries no colour; masking it lets a test compare with plain 0xRRGGBB
            // values.
            image.pixels.push_back(pixel & 0xffffff);
        }
    }
    return image;
}

bool nearColour(std::uint32_t colour, std::uint32_t expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((colour >> shift) & 0xff);
        const int b = static_cast<int>((expected >> shift) & 0xff);
        // The limit itself still matches: with a tolerance of 8, channels 0x10 and 0x18 are near,
        // 0x10 and 0x19 are not.
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

std::optional<WindowShape> boundingShape(const std::string& display, std::uint32_t window) {
    auto connection = X11Connection::open(display);
    if (!connection) {
        return std::nullopt;
    }
    xcb_connection_t* c = connection->get();
    Owned<xcb_shape_query_extents_reply_t> extents(
        xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr));
    if (!extents) {
        return std::nullopt;
    }
    return WindowShape{extents->bounding_shaped != 0, extents->bounding_shape_extents_x,
                       extents->bounding_shape_extents_y, extents->bounding_shape_extents_width,
                       extents->bounding_shape_extents_height};
}

}  // namespace brimlatch::testing
