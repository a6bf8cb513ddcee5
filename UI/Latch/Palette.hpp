// The fixed colours of the always-dark panel: the sheet, its grey tiles, the
// five signal colours with the dark inks that read on them, and the syntax
// tints. Views name these; none writes its own colour components.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

namespace brimlatch::latch {

// Each colour is reachable in two ways: C++ calls the static function, while QML reads the
// property of the same name, whose getter calls that static function. A new colour therefore needs
// a static function, a getter and a property. The properties are CONSTANT and have no change
// signal, so a getter must return the same value for as long as the object lives; a binding would
// not notice a change.
class Palette : public QObject {
    Q_OBJECT
    // QtQuick has a Palette of its own.
    QML_NAMED_ELEMENT(LatchPalette)
    QML_SINGLETON

    Q_PROPERTY(QColor sheet READ sheetColour CONSTANT)
    Q_PROPERTY(QColor tile READ tileColour CONSTANT)
    Q_PROPERTY(QColor tile2 READ tile2Colour CONSTANT)
    Q_PROPERTY(QColor tileDim READ tileDimColour CONSTANT)
    Q_PROPERTY(QColor amber READ amberColour CONSTANT)
    Q_PROPERTY(QColor amberInk READ amberInkColour CONSTANT)
    Q_PROPERTY(QColor iris READ irisColour CONSTANT)
    Q_PROPERTY(QColor irisInk READ irisInkColour CONSTANT)
    Q_PROPERTY(QColor azure READ azureColour CONSTANT)
    Q_PROPERTY(QColor azureInk READ azureInkColour CONSTANT)
    Q_PROPERTY(QColor green READ greenColour CONSTANT)
    Q_PROPERTY(QColor greenInk READ greenInkColour CONSTANT)
    Q_PROPERTY(QColor red READ redColour CONSTANT)
    Q_PROPERTY(QColor redInk READ redInkColour CONSTANT)
    Q_PROPERTY(QColor harbor READ harborColour CONSTANT)
    Q_PROPERTY(QColor link READ linkColour CONSTANT)
    Q_PROPERTY(QColor text1 READ text1Colour CONSTANT)
    Q_PROPERTY(QColor text2 READ text2Colour CONSTANT)
    Q_PROPERTY(QColor text3 READ text3Colour CONSTANT)
    Q_PROPERTY(QColor text4 READ text4Colour CONSTANT)
    Q_PROPERTY(QColor syntaxPlain READ syntaxPlainColour CONSTANT)
    Q_PROPERTY(QColor syntaxKeyword READ syntaxKeywordColour CONSTANT)
    Q_PROPERTY(QColor syntaxString READ syntaxStringColour CONSTANT)
    Q_PROPERTY(QColor syntaxNumber READ syntaxNumberColour CONSTANT)
    Q_PROPERTY(QColor syntaxType READ syntaxTypeColour CONSTANT)
    Q_PROPERTY(QColor syntaxCall READ syntaxCallColour CONSTANT)
    Q_PROPERTY(QColor syntaxComment READ syntaxCommentColour CONSTANT)
    Q_PROPERTY(QColor syntaxAttribute READ syntaxAttributeColour CONSTANT)
    Q_PROPERTY(QColor syntaxAddedLine READ syntaxAddedLineColour CONSTANT)
    Q_PROPERTY(QColor syntaxRemovedLine READ syntaxRemovedLineColour CONSTANT)

  public:
    using QObject::QObject;

    // The darkest ground, pure black. The greys below rise from it in the order tileDim, tile,
    // tile2, with red components of 18, 28 and 42.
    static QColor sheet();
    static QColor tile();
    static QColor tile2();
    // Sits between the sheet and the plain tile, despite being declared after the lighter tile2.
    static QColor tileDim();
    // From here to redInk, each signal is followed by its ink. The pairing that counts is the
    // table inside onSignal: a signal added here but not there would get a computed ink instead of
    // its own.
    static QColor amber();
    static QColor amberInk();
    static QColor iris();
    static QColor irisInk();
    static QColor azure();
    static QColor azureInk();
    static QColor green();
    static QColor greenInk();
    static QColor red();
    static QColor redInk();
    // Has no ink of its own, so onSignal answers it with the mix toward black.
    static QColor harbor();
    static QColor link();
    // The text colours get fainter as the number rises: the red component goes from 255 through
    // 196 and 152 to 95.
    static QColor text1();
    static QColor text2();
    static QColor text3();
    static QColor text4();

    // Source-code tints.
    static QColor syntaxPlain();
    // The tints from here to syntaxAttribute are opaque values of their own, so changing a signal
    // colour leaves them alone.
    static QColor syntaxKeyword();
    static QColor syntaxString();
    static QColor syntaxNumber();
    static QColor syntaxType();
    static QColor syntaxCall();
    static QColor syntaxComment();
    static QColor syntaxAttribute();
    // Green at an alpha of 0.12. This and the removed-line tint are the only translucent colours
    // in the palette, so how they look depends on what is drawn beneath them.
    static QColor syntaxAddedLine();
    // Red at an alpha of 0.14, slightly stronger than the added-line tint; it follows any change
    // to the red signal.
    static QColor syntaxRemovedLine();

    // The getters from here on only forward, which keeps each value in one place. Change a colour
    // in its static function, and C++ and QML stay in step.
    QColor sheetColour() const { return sheet(); }
    QColor tileColour() const { return tile(); }
    QColor tile2Colour() const { return tile2(); }
    QColor tileDimColour() const { return tileDim(); }
    QColor amberColour() const { return amber(); }
    QColor amberInkColour() const { return amberInk(); }
    QColor irisColour() const { return iris(); }
    QColor irisInkColour() const { return irisInk(); }
    QColor azureColour() const { return azure(); }
    QColor azureInkColour() const { return azureInk(); }
    QColor greenColour() const { return green(); }
    QColor greenInkColour() const { return greenInk(); }
    QColor redColour() const { return red(); }
    QColor redInkColour() const { return redInk(); }
    QColor harborColour() const { return harbor(); }
    QColor linkColour() const { return link(); }
    QColor text1Colour() const { return text1(); }
    QColor text2Colour() const { return text2(); }
    QColor text3Colour() const { return text3(); }
    QColor text4Colour() const { return text4(); }
    QColor syntaxPlainColour() const { return syntaxPlain(); }
    QColor syntaxKeywordColour() const { return syntaxKeyword(); }
    QColor syntaxStringColour() const { return syntaxString(); }
    QColor syntaxNumberColour() const { return syntaxNumber(); }
    QColor syntaxTypeColour() const { return syntaxType(); }
    QColor syntaxCallColour() const { return syntaxCall(); }
    QColor syntaxCommentColour() const { return syntaxComment(); }
    QColor syntaxAttributeColour() const { return syntaxAttribute(); }
    QColor syntaxAddedLineColour() const { return syntaxAddedLine(); }
    QColor syntaxRemovedLineColour() const { return syntaxRemovedLine(); }

    /// The dark ink that reads on a signal colour: the signal's own ink for
    /// the five signals, otherwise the colour taken 86 % of the way to black.
    Q_INVOKABLE static QColor onSignal(const QColor& signal);

    /// `colour` at `opacity` (0 … 1), for the translucent variants.
    static QColor withOpacity(QColor colour, double opacity);
};

}  // namespace brimlatch::latch
