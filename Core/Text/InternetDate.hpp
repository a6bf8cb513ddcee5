// Reading the internet date-and-time form of ISO 8601 that agents stamp their
// transcript rows with ("2025-01-02T03:04:05.678Z", "2025-01-02T03:04:05+02:00").
#pragma once

#include <optional>
#include <string_view>

#include "Shared/Text/Date.hpp"

namespace brimlatch::InternetDate {

/// The date `text` names, with or without fractional seconds; nothing for any
/// other form (a space instead of the "T", a missing zone, a day that does
/// not exist). Safe from any thread.
std::optional<Date> parse(std::string_view text);

}  // namespace brimlatch::InternetDate
