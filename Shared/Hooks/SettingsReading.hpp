// Reading an agent's configuration file as the object whose "hooks" member we
// edit, refusing every file where what a JSON reader sees and what a splice
// would change could differ.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>

namespace brimlatch::HookCleanup {

/// The settings object of a configuration file's text (comments and trailing
/// commas masked out; a leading byte order mark is accepted). Throws
/// ConfigFile::RewriteFailure: notAnObject when the text is not a JSON object,
/// duplicateMember when "hooks" is written twice at the top level (or with
/// escapes), repeatedKeyInSection when a key repeats in any object inside
/// "hooks". A reader keeps only one of repeated keys, so installing would
/// drop the other's entries and removing would report entries of ours gone
/// while they stay.
nlohmann::json readSettings(const std::string& text, const std::filesystem::path& path);

}  // namespace brimlatch::HookCleanup
