// The companion's director as the views see it: its mood, kept up to date
// from the session store's displayed sessions and alerts.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "Characters/Companions/CharacterDirector.hpp"

namespace brimlatch {

class SessionStore;

class CharacterDirectorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel with its session store")

    // The mood's raw value.
    Q_PROPERTY(QString mood READ mood NOTIFY moodChanged)
    // Replays the clip from its start when bumped.
    Q_PROPERTY(int playCount READ playCount NOTIFY playCountChanged)

  public:
    explicit CharacterDirectorModel(SessionStore& store, QObject* parent = nullptr);
    ~CharacterDirectorModel() override;

    QString mood() const;
    int playCount() const { return director_.playCount(); }
    CharacterDirector& director() { return director_; }
    /// Whether the companion can be seen; see CharacterDirector::setOnScreen.
    void setOnScreen(bool onScreen) { director_.setOnScreen(onScreen); }

  Q_SIGNALS:
    void moodChanged();
    void playCountChanged();

  private:
    SessionStore& store_;
    CharacterDirector director_;
    std::vector<Connection> connections_;
};

}  // namespace brimlatch
