/*
 * Answers path checks from a cache. An unknown path gives nothing for now and, where background
 * work is installed, queues one test; take stores the result and posts the signal to ask again.
 */
#include "PathLinkChecks.hpp"

#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::conversation {

PathLinkChecks::PathLinkChecks(QObject* parent) : QObject(parent) {}

std::optional<bool> PathLinkChecks::kind(const std::string& path) {
    // A stored answer may itself be empty; finding the entry is what keeps such a path from being
    // tested again.
    if (auto known = answers_.find(path); known != answers_.end())
        return known->second;
    if (asked_[path] || !BackgroundWork::isInstalled())
        return std::nullopt;
    asked_[path] = true;
    BackgroundWork::current().runSeriallyThenPost(
        "app.brimlatch.prose.paths", [test = test_, path] { return test(path); },
        self_.bind(
            [path](PathLinkChecks& self, std::optional<bool> answer) { self.take(path, answer); }));
    return std::nullopt;
}

void PathLinkChecks::take(const std::string& path, std::optional<bool> answer) {
    answers_[path] = answer;
    if (notifying_)
        return;
    notifying_ = true;
    MainActor::current().post(self_.bind([](PathLinkChecks& self) {
        self.notifying_ = false;
        Q_EMIT self.answered();
    }));
}

}  // namespace brimlatch::conversation
