// What the peek shows of the session that calls for the user while the panel
// peeks: its brand, folder and one headline, and either a badge saying it
// needs the user (on a tile lit in its signal colour) or its state label.
#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct Session;

struct PeekContent {
    QString brand;
    /// The folder's last path component, or "No folder".
    QString folder;
    QString headline;
    /// The signal colour: a session that needs the user or asks a question
    /// is shown on a tile lit in it.
    bool isLit = false;
    QColor signal;
    /// The headline's colour off a lit tile: the session's signal colour.
    QColor headlineColour;
    /// On a lit tile.
    QString badgeWord;
    QString badgeSymbol;
    /// Off a lit tile: the state label's words.
    QString stateLabel;
    QString stateDetail;
    QColor stateColour;

    static PeekContent of(const Session& session, Date now);
    /// What the peek's second line says for the session.
    static QString headlineOf(const Session& session);
    /// Every member by its name, for the view.
    QVariantMap toMap() const;
};

}  // namespace brimlatch
