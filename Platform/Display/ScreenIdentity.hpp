// How a screen is recognised from what its connector reports: the same monitor
// keeps its identity on any port, and a laptop's panel counts as built in.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace brimlatch::ScreenIdentity {

/// Whether a connector of this name drives a built-in panel: embedded
/// DisplayPort, LVDS and DSI connectors.
bool isBuiltInConnector(std::string_view name);

/// Whether `edid` starts like an EDID block (its fixed eight-byte header and
/// at least one 128-byte block).
bool isEDID(std::string_view edid);

/// The identity of a monitor: a digest of its EDID when it has a readable
/// one (vendor, model and serial are in it, so two monitors of one model
/// differ), else a digest of the connector's name.
std::array<std::uint8_t, 16> identity(std::string_view edid, std::string_view connector);

}  // namespace brimlatch::ScreenIdentity
