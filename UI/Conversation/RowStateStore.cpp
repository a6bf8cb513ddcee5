/*
 * Keeps flags and helper step views for rows by string key. Every flag write goes through setFlag,
 * which moves the revision and signals only on a real change; raiseFor adds a timed fall to it,
 * while helperSteps makes a row's view once and signals nothing.
 */
#include "UI/Conversation/RowStateStore.hpp"

#include <chrono>

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::conversation {

void RowStateStore::setFlag(const QString& key, bool value) {
    if (value == flags_.contains(key))
        return;
    if (value)
        flags_.insert(key);
    else
        flags_.remove(key);
    ++revision_;
    Q_EMIT changed();
}

void RowStateStore::raiseFor(const QString& key, int milliseconds) {
    setFlag(key, true);
    // Spent timers are dropped here, at the next raise, so the vector doesn't grow with every
    // raise over the page's life.
    std::erase_if(resets_, [](const TimerHandle& reset) { return !reset.isActive(); });
    resets_.push_back(MainActor::current().after(
        std::chrono::milliseconds(milliseconds),
        self_.bind([key](RowStateStore& self) { self.setFlag(key, false); })));
}

HelperStepsView* RowStateStore::helperSteps(const QString& rowID, const QString& transcriptPath,
                                            const QString& helperID) {
    if (auto* found = steps_.value(rowID, nullptr))
        return found;
    std::optional<std::string> transcript;
    if (!transcriptPath.isEmpty())
        transcript = transcriptPath.toStdString();
    auto* made = new HelperStepsView(std::move(transcript), helperID.toStdString(), this);
    steps_.insert(rowID, made);
    return made;
}

}  // namespace brimlatch::conversation
