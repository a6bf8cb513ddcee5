// The titles of Cursor agent chats: each entry of a Cursor chats folder may
// hold a folder named after a session identifier with a "meta.json" whose
// "title" names the chat. Only reads; nothing is cached.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::CursorSessionMeta {

/// The title from the first of Cursor's chats folders that has one.
std::optional<std::string> title(std::string_view sessionID);

/// The first non-blank title under one chats folder, trimmed. An identifier
/// that is empty, "." or "..", or holds "/" (or a NUL byte) names no single
/// folder and gives nothing without reading any file.
std::optional<std::string> title(std::string_view sessionID,
                                 const std::filesystem::path& chatsDirectory);

}  // namespace brimlatch::CursorSessionMeta
