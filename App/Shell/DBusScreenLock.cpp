/*
 * Decides whether the screen is locked by putting up to two blocking D-Bus questions, the second
 * one only when the first does not come back true. Both go through one helper that sends the call
 * and reduces the reply to true, false or nothing. No answer is cached, so with both services
 * silent isLocked can take about 250 + 250 = 500 milliseconds.
 */
#include "App/Shell/DBusScreenLock.hpp"

#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

namespace brimlatch {

namespace {

// A one-argument Boolean reply, unwrapping a property's variant; nothing for
// an error, a time-out or a reply of another shape.
std::optional<bool> booleanReply(QDBusConnection& bus, const QDBusMessage& call) {
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage reply = bus.call(call, QDBus::Block, DBusScreenLock::answerTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        return std::nullopt;
    }
    QVariant value = reply.arguments().constFirst();
    // Properties.Get wraps its result in a variant while GetActive returns a bare Boolean;
    // unwrapping here lets both pass the same type check.
    if (value.canConvert<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    // toBool would also convert numbers and strings; with this check an integer 1 counts as no
    // answer, not as true.
    if (value.metaType() != QMetaType::fromType<bool>()) {
        return std::nullopt;
    }
    return value.toBool();
}

}  // namespace

DBusScreenLock::DBusScreenLock()
    : DBusScreenLock(QDBusConnection::systemBus(), QDBusConnection::sessionBus()) {}

DBusScreenLock::DBusScreenLock(QDBusConnection system, QDBusConnection session)
    : system_(std::move(system)), session_(std::move(session)) {}

bool DBusScreenLock::isLocked() {
    // An empty optional and false both differ from true, so either one moves on to the second
    // question.
    if (lockedHint() == true) {
        return true;
    }
    return screenSaverActive().value_or(false);
}

std::optional<bool> DBusScreenLock::lockedHint() {
    // "auto" is the session of the calling process.
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1/session/auto"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("LockedHint");
    return booleanReply(system_, call);
}

std::optional<bool> DBusScreenLock::screenSaverActive() {
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                               QStringLiteral("/org/freedesktop/ScreenSaver"),
                                               QStringLiteral("org.freedesktop.ScreenSaver"),
                                               QStringLiteral("GetActive"));
    return booleanReply(session_, call);
}

}  // namespace brimlatch
