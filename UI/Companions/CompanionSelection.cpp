/*
 * Reads and writes the stored companion setting and answers QML's questions about the choices.
 * Nothing is cached: the getters go back to UserDefaults and the bundled catalogue on each call.
 * Choices made in the picker grid and through the singleton both end in
 * CompanionPicking::select(), and the observer set up in the constructor turns a change of the
 * setting into selectionChanged, on which bindings read again.
 */
#include "UI/Companions/CompanionSelection.hpp"

#include <QQmlEngine>
#include <QVariantMap>

#include <algorithm>

#include "Characters/Companions/CharacterCatalog.hpp"
#include "Characters/Companions/CompanionMoods.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "UI/Pickers/NotchPickerLink.hpp"

namespace brimlatch {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Finds a choice by exact id, "none" and "usage" included. It returns a copy because the list
// searched is local and gone after the call.
std::optional<CompanionChoice> choice(const QString& id) {
    const auto choices = CompanionChoices::all(CharacterCatalog::bundled());
    const auto found = std::find_if(choices.begin(), choices.end(),
                                    [&](const CompanionChoice& c) { return text(c.id) == id; });
    return found == choices.end() ? std::nullopt : std::optional(*found);
}

const char* kindName(CompanionChoice::Kind kind) {
    switch (kind) {
        case CompanionChoice::Kind::character:
            return "character";
        case CompanionChoice::Kind::none:
            return "none";
        case CompanionChoice::Kind::usage:
            return "usage";
    }
    // Reached only by a value that matches no case; views then see the same empty kind as for no
    // choice.
    return "";
}

std::optional<CompanionChoice> current() {
    return CompanionChoices::current(CompanionPicking::storedID(), CharacterCatalog::bundled());
}

}  // namespace

std::string CompanionPicking::storedID() {
    return UserDefaults::standard().string(settingKey);
}

NotchPickerState::Payload CompanionPicking::payload() {
    const std::string stored = storedID();
    NotchPickerState::CompanionGrid grid;
    grid.choices = CompanionChoices::all(CharacterCatalog::bundled());
    const auto now = CompanionChoices::current(stored, CharacterCatalog::bundled());
    // When the stored id leads to no current choice, the grid is given that id as it stands.
    grid.selectedID = now ? now->id : stored;
    // Captures nothing, so the picker may keep and call it long after this function has returned.
    grid.commit = [](const std::string& id) { select(id, "notch"); };
    return NotchPickerState::companions{std::move(grid)};
}

void CompanionPicking::select(const std::string& id, const std::string& source) {
    auto& defaults = UserDefaults::standard();
    // An absent setting equals no id, so a first choice is written even if it is empty. A repeated
    // choice is neither written nor logged. The id is not checked against the choices.
    if (defaults.optionalString(settingKey) == id) {
        return;
    }
    defaults.setString(settingKey, id);
    diagnostic("companion.selected id=" + id + " source=" + source);
}

CompanionSelection::CompanionSelection(QObject* parent) : QObject(parent) {
    watch_ = UserDefaults::standard().observe(CompanionPicking::settingKey,
                                              [this] { Q_EMIT selectionChanged(); });
}

// The QML engine calls this for the singleton and takes ownership of the object.
CompanionSelection* CompanionSelection::create(QQmlEngine*, QJSEngine*) {
    return new CompanionSelection();
}

// The setting as stored, unresolved: with "none" stored this gives "none", while characterId() is
// empty.
QString CompanionSelection::selectedId() const {
    return text(CompanionPicking::storedID());
}

QString CompanionSelection::characterId() const {
    const auto* found =
        CharacterSettings::resolve(CompanionPicking::storedID(), CharacterCatalog::bundled());
    return found ? text(found->id) : QString();
}

QString CompanionSelection::currentName() const {
    const auto now = current();
    return now ? text(now->name) : QStringLiteral("-");
}

QString CompanionSelection::currentKind() const {
    const auto now = current();
    return now ? QString::fromLatin1(kindName(now->kind)) : QString();
}

// Depends on the bundled catalogue and not on the setting, which is why the property can be
// CONSTANT. Delegates read the map keys by name.
QVariantList CompanionSelection::choices() const {
    QVariantList list;
    for (const auto& each : CompanionChoices::all(CharacterCatalog::bundled())) {
        list.append(
            QVariantMap{{QStringLiteral("id"), text(each.id)},
                        {QStringLiteral("name"), text(each.name)},
                        {QStringLiteral("kind"), QString::fromLatin1(kindName(each.kind))}});
    }
    return list;
}

void CompanionSelection::togglePicker(QObject* pickers) {
    // The cast gives null both for no object and for one of another type, so either case falls
    // back to the shared picker state.
    auto* link = qobject_cast<latch::NotchPickerLink*>(pickers);
    NotchPickerState* state = link ? link->followedState() : nullptr;
    (state ? *state : NotchPickerState::shared())
        .toggle(CompanionPicking::pickerID, CompanionPicking::payload());
}

void CompanionSelection::select(const QString& id, const QString& source) {
    CompanionPicking::select(id.toStdString(), source.toStdString());
}

double CompanionSelection::chooseSeconds(const QString& id) const {
    const auto found = choice(id);
    return found ? CompanionChooseClip::seconds(*found) : 0;
}

// Choices without a character, and ids that match no choice, get "active"; otherwise the character
// decides.
QString CompanionSelection::chooseMood(const QString& id) const {
    const auto found = choice(id);
    if (!found || !found->character) {
        return QStringLiteral("active");
    }
    return QString::fromLatin1(rawValue(CompanionChooseClip::mood(*found->character)));
}

QString CompanionSelection::caption(const QString& id, const QString& mood) const {
    const auto found = choice(id);
    const auto which = characterMood(mood.toStdString());
    if (!found || !which) {
        return {};
    }
    return text(CompanionMoods::caption(*found, *which));
}

// False rather than an error for an unknown id or mood, and for a choice that has no character.
bool CompanionSelection::has(const QString& id, const QString& mood) const {
    const auto found = choice(id);
    const auto which = characterMood(mood.toStdString());
    return found && found->character && which && found->character->has(*which);
}

QString CompanionSelection::kindOf(const QString& id) const {
    const auto found = choice(id);
    return found ? QString::fromLatin1(kindName(found->kind)) : QString();
}

QString CompanionSelection::label(const QString& mood) const {
    const auto which = characterMood(mood.toStdString());
    return which ? QString::fromLatin1(CompanionMoods::label(*which)) : QString();
}

}  // namespace brimlatch
