// Guards for JSON text that arrives from outside (hook input, envelopes),
// applied before it is parsed: documents nested too deeply are refused, and
// string escapes that no JSON reader would accept are repaired.
#pragma once

#include <string>
#include <string_view>

namespace brimlatch::JSONInput {

/// Deeper documents are refused: the recursive steps that copy, compare and
/// write parsed values use one stack frame per level.
inline constexpr int maximumNesting = 512;

/// True when arrays and objects open more than `limit` levels deep anywhere
/// in `text` (brackets inside strings do not count). Does not parse.
bool nestsTooDeeply(std::string_view text, int limit = maximumNesting);

/// The same for an envelope the helper wrote around a hook's payload: the
/// limit is the payload's, so the envelope's own object is one level more. A
/// payload the helper accepted is never refused by the application.
bool envelopeNestsTooDeeply(std::string_view envelope);

/// `text` with every "\u" escape of an unpaired UTF-16 surrogate replaced by
/// "\ufffd". JavaScript and Python write such escapes when a string is cut
/// inside an emoji; strict readers refuse the whole document for them.
/// Everything else, paired surrogates included, is left as it is, and the
/// length never changes.
std::string replacingLoneSurrogates(std::string_view text);

}  // namespace brimlatch::JSONInput
