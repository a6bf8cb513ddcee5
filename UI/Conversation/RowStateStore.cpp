#include "UI/Conversation/RowStateStore.hpp"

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
