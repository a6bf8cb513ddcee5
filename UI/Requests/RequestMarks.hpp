// The rules of the small marks around a pending request: the receipt chip's
// symbol and colour, which pager dot is filled, and the timing of the arming
// bar and of the hand-over from an answered request to the next one.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "Actions/Answers/AnswerReceipt.hpp"

namespace brimlatch::requests {

class RequestMarks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Milliseconds. The bar fills after the answered request's removal has
    // had its time, and is full when the request stops being armed.
    Q_PROPERTY(int armDelay READ armDelay CONSTANT)
    Q_PROPERTY(int armDuration READ armDuration CONSTANT)
    Q_PROPERTY(int handOverInDelay READ handOverInDelay CONSTANT)
    Q_PROPERTY(int handOverInDuration READ handOverInDuration CONSTANT)
    Q_PROPERTY(int handOverOutDuration READ handOverOutDuration CONSTANT)
    Q_PROPERTY(double handOverShift READ handOverShift CONSTANT)
    // QML's bezierCurve lists: the successor eases out, the answered one in.
    Q_PROPERTY(QVariantList easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QVariantList easeIn READ easeIn CONSTANT)
    // The docked card's key hint, from the key names below.
    Q_PROPERTY(QString allowDenyHint READ allowDenyHint CONSTANT)
    // A risk note's colour: the approval signal's amber.
    Q_PROPERTY(QColor riskColour READ riskColour CONSTANT)

  public:
    enum class Kind { Allowed, Denied };
    Q_ENUM(Kind)

    using QObject::QObject;

    static Kind kindOf(AnswerReceipt::Kind kind) {
        return kind == AnswerReceipt::Kind::allowed ? Kind::Allowed : Kind::Denied;
    }

    static int armDelay() { return 190; }
    static int armDuration() { return 450; }
    static int handOverInDelay() { return 190; }
    static int handOverInDuration() { return 220; }
    static int handOverOutDuration() { return 190; }
    static double handOverShift() { return 26; }
    static QVariantList easeOut() { return {0.0, 0.0, 0.58, 1.0, 1.0, 1.0}; }
    static QVariantList easeIn() { return {0.42, 0.0, 1.0, 1.0, 1.0, 1.0}; }
    static QColor riskColour();
    /// How the conversation page's answer keys are written: "allow" is
    /// "Ctrl+↩", "deny" "Ctrl+⌫"; any other key "".
    static QString keyName(const QString& key);
    /// "Allow Ctrl+↩ · Deny Ctrl+⌫".
    static QString allowDenyHint();

    /// "checkmark" for an allowed answer, "xmark" for a denied one.
    Q_INVOKABLE static QString receiptSymbol(brimlatch::requests::RequestMarks::Kind kind);
    /// Green for an allowed answer; a denied one takes the text2 ink given.
    Q_INVOKABLE static QColor receiptSymbolColour(brimlatch::requests::RequestMarks::Kind kind,
                                                  const QColor& text2);
    /// How many pager dots: `count`, none for a negative count.
    Q_INVOKABLE static int pipCount(int count);
    /// Whether dot `dot` is the shown page's; an index outside the pages
    /// fills none.
    Q_INVOKABLE static bool pipFilled(int dot, int index, int count);
};

}  // namespace brimlatch::requests
