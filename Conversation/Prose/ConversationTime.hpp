// The short texts the conversation page shows for moments and durations: a
// turn's day and clock, the compact length of a call, helper or turn, and the
// running stopwatch of the step under way. The two date formatters are made
// once, on first use, with the locale, calendar and time zone in force then.
#pragma once

#include <string>

#include "Shared/Text/Date.hpp"

namespace brimlatch::ConversationTime {

/// "Today 14:05", "Yesterday 09:12", or the locale's weekday, day and month
/// followed by its clock. "Today" and "Yesterday" are fixed English words.
std::string dayAndTime(Date date, Date now);
/// The same against the main actor's wall clock.
std::string dayAndTime(Date date);

/// The locale's hours and minutes ("14:05", "2:05 PM").
std::string clock(Date date);

/// Rounded to whole seconds (halves away from zero): "4s", "1m 0s",
/// "2h 1m"; hours are not capped. A value that is not finite or does not fit
/// 64 bits reads "0s".
std::string span(double seconds);

/// Truncated to whole seconds, never below 0: "0:07", "59:59", "1:00:00",
/// "27:46:40". A value that is not finite or does not fit 64 bits reads "0:00".
std::string stopwatch(double seconds);

}  // namespace brimlatch::ConversationTime
