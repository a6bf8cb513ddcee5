#include "Platform/Processes/ProcessTable.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <utility>

namespace brimlatch::ProcessTable {

namespace {

std::optional<long> processID(const std::string& name) {
    long pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

}  // namespace

std::vector<std::string> commandNames(const std::filesystem::path& proc) {
    std::vector<std::pair<long, std::string>> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(proc, error);
    if (error)
        return {};
    for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        auto pid = processID(it->path().filename().string());
        if (!pid)
            continue;
        std::ifstream comm(it->path() / "comm");
        std::string name;
        if (!comm || !std::getline(comm, name))
            continue;
        found.emplace_back(*pid, std::move(name));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& [pid, name] : found)
        names.push_back(std::move(name));
    return names;
}

}  // namespace brimlatch::ProcessTable
