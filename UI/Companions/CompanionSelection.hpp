// The one setting of what sits in the notch's right wing ("selectedCharacterId":
// a character's id, "none" or "usage") as the views see it, with the
// companion picker's action and the sentences the pages use about a choice.
// Follows the stored setting, so a choice made anywhere shows at once.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <string>

#include "Characters/Companions/CompanionChoice.hpp"
#include "Core/Runtime/Signal.hpp"
#include "UI/Pickers/NotchPickerState.hpp"

class QQmlEngine;
class QJSEngine;

namespace brimlatch {

namespace CompanionPicking {

inline constexpr const char* settingKey = "selectedCharacterId";
inline constexpr const char* pickerID = "companion";

/// The stored id; empty when nothing is stored.
std::string storedID();
/// The companion grid of the stored setting over the bundled characters;
/// committing a choice selects it with the source "notch".
NotchPickerState::Payload payload();
/// Stores `id` unless it is stored already.
void select(const std::string& id, const std::string& source);

}  // namespace CompanionPicking

class CompanionSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    // The character drawn for the setting; empty for none, usage or an
    // empty catalogue.
    Q_PROPERTY(QString characterId READ characterId NOTIFY selectionChanged)
    // The current choice's name, or "-" without one.
    Q_PROPERTY(QString currentName READ currentName NOTIFY selectionChanged)
    // "character", "none", "usage", or empty without a choice.
    Q_PROPERTY(QString currentKind READ currentKind NOTIFY selectionChanged)
    // Every choice: id, name, kind, characterId.
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)

  public:
    explicit CompanionSelection(QObject* parent = nullptr);
    static CompanionSelection* create(QQmlEngine*, QJSEngine*);

    QString selectedId() const;
    QString characterId() const;
    QString currentName() const;
    QString currentKind() const;
    QVariantList choices() const;

    /// Opens the companion grid in the notch, or closes it when open, on
    /// the picker state `pickers` follows (the area that draws the grid),
    /// or on the shared one without it.
    Q_INVOKABLE void togglePicker(QObject* pickers = nullptr);
    Q_INVOKABLE void select(const QString& id, const QString& source);
    /// How long the choose clip of the choice `id` lasts.
    Q_INVOKABLE double chooseSeconds(const QString& id) const;
    /// The mood a tile of the choice `id` plays while chosen.
    Q_INVOKABLE QString chooseMood(const QString& id) const;
    Q_INVOKABLE QString caption(const QString& id, const QString& mood) const;
    Q_INVOKABLE bool has(const QString& id, const QString& mood) const;
    /// The kind of the choice `id` ("character", "none", "usage"), empty
    /// for an id that is no choice.
    Q_INVOKABLE QString kindOf(const QString& id) const;
    Q_INVOKABLE QString label(const QString& mood) const;

  Q_SIGNALS:
    void selectionChanged();

  private:
    Connection watch_;
};

}  // namespace brimlatch
