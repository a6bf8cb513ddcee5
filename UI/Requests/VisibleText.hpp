// Text an agent asks the user to decide on (a command, a path, a tool's
// input), made safe to read: what the user reads is what runs. Characters
// that draw nothing but change how the rest is drawn (bidi overrides and
// isolates that reverse "evil" into "live", zero-width characters, tag
// characters) are shown as visible escapes instead of being applied.
#pragma once

#include <string>
#include <string_view>

namespace brimlatch::requests {

/// `text` with every invisible format character (general category Cf) and
/// every control character but the tab and the line breaks (line feed,
/// carriage return) written as "<U+XXXX>" (at least four upper-case hex
/// digits); everything else, invalid UTF-8 included, as it was.
std::string visibleText(std::string_view text);

}  // namespace brimlatch::requests
