#include "UI/Companions/CharacterDirectorModel.hpp"

#include "Core/Store/SessionStore.hpp"

namespace brimlatch {

CharacterDirectorModel::CharacterDirectorModel(SessionStore& store, QObject* parent)
    : QObject(parent), store_(store), director_(store) {
    connections_.push_back(director_.moodChanged().connect([this] { Q_EMIT moodChanged(); }));
    connections_.push_back(
        director_.playCountChanged().connect([this] { Q_EMIT playCountChanged(); }));
    connections_.push_back(store_.changed().connect([this](SessionStore::Property property) {
        if (property == SessionStore::Property::alert) {
            director_.handleAlert(store_.alertRevision(), store_.alertSignal());
            return;
        }
        // The mood is read again from the displayed sessions: an unchanged
        // one is not announced, and no copy of every session is held to
        // tell whether they changed.
        director_.recompute();
    }));
}

CharacterDirectorModel::~CharacterDirectorModel() = default;

QString CharacterDirectorModel::mood() const {
    return QString::fromLatin1(rawValue(director_.mood()));
}

}  // namespace brimlatch
