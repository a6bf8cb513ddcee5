// Recognising a shared Codex app server among the helper's ancestors: a server
// that many sessions talk to says nothing about which terminal a hook came
// from, so the walk stops there.
#pragma once

#include <string>
#include <vector>

namespace brimlatch::CodexAppServer {

/// Whether a process's arguments (program path first) are those of an app
/// server that outlives a single session: a managed daemon, or one listening
/// on anything but standard input and output.
bool isShared(const std::vector<std::string>& arguments);

}  // namespace brimlatch::CodexAppServer
