/*
 * Checks how ScreenIdentity recognises built-in panels by connector name and derives a stable
 * identity for a screen. A readable EDID block decides the identity alone; otherwise the connector
 * name does. The edid() helper builds the smallest block these tests need, and they damage or
 * shorten it to force the fallback to the name.
 */
#include "Platform/Display/ScreenIdentity.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace brimlatch {
namespace {

TEST(ScreenIdentity, builtInConnectorsAreTheEmbeddedPanelsOnes) {
    struct Case {
        const char* name;
        bool builtIn;
    };
    // Case and the dash before the number do not matter, but the start of the name does: "eDP-1"
    // is built in while "DP-1" is not, and "ED" is too short to match.
    const Case cases[] = {
        {"eDP-1", true},      {"eDP1", true},   {"EDP-2", true},   {"LVDS-1", true},
        {"lvds1", true},      {"DSI-1", true},  {"DP-1", false},   {"HDMI-A-1", false},
        {"DVI-D-1", false},   {"VGA-1", false}, {"screen", false}, {"", false},
        {"Virtual-1", false}, {"ED", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenIdentity::isBuiltInConnector(c.name), c.builtIn) << c.name;
    }
}

/// A 128-byte EDID base block with its header and a serial number.
std::string edid(unsigned char serial) {
    std::string block(128, '\0');
    // Bytes 0 and 7 stay zero, which completes the eight-byte EDID header. The last byte, the
    // checksum, also stays zero although block 1 sums to 1613, or 77 modulo 256, so these tests
    // rely on the checksum not being required.
    for (int i = 1; i < 7; ++i) {
        block[i] = '\xff';
    }
    block[8] = 0x10;   // vendor
    block[10] = 0x42;  // product
    block[12] = static_cast<char>(serial);
    return block;
}

TEST(ScreenIdentity, aMonitorKeepsItsIdentityOnAnyConnector) {
    EXPECT_EQ(ScreenIdentity::identity(edid(1), "HDMI-1"),
              ScreenIdentity::identity(edid(1), "DP-2"));
    EXPECT_NE(ScreenIdentity::identity(edid(1), "HDMI-1"),
              ScreenIdentity::identity(edid(2), "HDMI-1"))
        << "two monitors of one model differ by serial";
}

TEST(ScreenIdentity, withoutAReadableEDIDTheConnectorNamesTheScreen) {
    std::string broken = edid(1);
    broken[0] = 0x01;
    // In turn: no data, a wrong first header byte, and a block one byte short of 128.
    const std::string cases[] = {"", broken, edid(1).substr(0, 127)};
    for (const std::string& unreadable : cases) {
        EXPECT_FALSE(ScreenIdentity::isEDID(unreadable));
        EXPECT_EQ(ScreenIdentity::identity(unreadable, "HDMI-1"),
                  ScreenIdentity::identity({}, "HDMI-1"));
        EXPECT_NE(ScreenIdentity::identity(unreadable, "HDMI-1"),
                  ScreenIdentity::identity(unreadable, "HDMI-2"));
    }
    EXPECT_NE(ScreenIdentity::identity({}, "HDMI-1"), ScreenIdentity::identity(edid(1), "HDMI-1"));
}

TEST(ScreenIdentity, theIdentityNeverChangesBetweenReleases) {
    // Settings store it: the first 16 bytes of SHA-256 over "connector", a NUL
    // and the name, as `printf 'connector\0screen' | sha256sum` prints them.
    const std::array<std::uint8_t, 16> expected{0x60, 0x13, 0x56, 0x7f, 0x95, 0x15, 0x53, 0x33,
                                                0xd9, 0x38, 0x40, 0x01, 0xe6, 0x3a, 0x56, 0xa7};
    EXPECT_EQ(ScreenIdentity::identity({}, "screen"), expected);
}

}  // namespace
}  // namespace brimlatch
