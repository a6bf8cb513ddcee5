// The edge strip as its views read it: the values the strip, its label, its
// menu and the edge surface draw, and the presses, drags and menu choices
// they hand back. The panel's EdgeStripModel is the one implementation; it
// reads the app's stores, so it lives with them, while the views type their
// strip by this.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QRectF>
#include <QString>

namespace brimlatch {

class EdgeStripSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a panel's controller makes the strip of its edge panel")

    Q_PROPERTY(bool hasEdge READ hasEdge NOTIFY hasEdgeChanged FINAL)
    Q_PROPERTY(bool left READ left NOTIFY leftChanged FINAL)
    Q_PROPERTY(bool showsDetails READ showsDetails NOTIFY showsDetailsChanged FINAL)
    // The thin strip: { sessionID, opacity, colour } per dash, and the sessions the three
    // dots stand for (0 without overflow) with their label.
    Q_PROPERTY(QObject* dashes READ dashes CONSTANT FINAL)
    Q_PROPERTY(int more READ more NOTIFY moreChanged FINAL)
    Q_PROPERTY(QString moreLabel READ moreLabel NOTIFY moreLabelChanged FINAL)
    // The detailed column: { brand, waiting, height, whiteIcon, tone,
    // showsCount, countKind (finish, failure, question, approval), countColour }.
    Q_PROPERTY(QObject* marks READ marks CONSTANT FINAL)
    Q_PROPERTY(QString foldedText READ foldedText NOTIFY foldedTextChanged FINAL)
    Q_PROPERTY(QString foldedLabel READ foldedLabel NOTIFY foldedLabelChanged FINAL)
    Q_PROPERTY(bool isSnoozed READ isSnoozed NOTIFY isSnoozedChanged FINAL)
    Q_PROPERTY(bool hasCompanion READ hasCompanion NOTIFY hasCompanionChanged FINAL)
    Q_PROPERTY(
        QString accessibilityLabel READ accessibilityLabel NOTIFY accessibilityLabelChanged FINAL)
    Q_PROPERTY(double opacity READ opacity NOTIFY opacityChanged FINAL)
    // The hover label, in window coordinates; its rows are { sessionID,
    // title, stateLabel, stateColour, stateDetail }. Hidden, it keeps the
    // rows and place it last showed, for its fading out.
    Q_PROPERTY(bool labelShown READ labelShown NOTIFY labelShownChanged FINAL)
    Q_PROPERTY(QObject* labelRows READ labelRows CONSTANT FINAL)
    Q_PROPERTY(QString labelMore READ labelMore NOTIFY labelMoreChanged FINAL)
    Q_PROPERTY(double labelX READ labelX NOTIFY labelXChanged FINAL)
    Q_PROPERTY(double labelCentreY READ labelCentreY NOTIFY labelCentreYChanged FINAL)
    // The menu: { title, action (−1 for a divider), isToggle, isOn,
    // isEnabled } per row, and whether it is open. It is drawn inside the panel, which never takes
    // the focus, so the panel's clickable region has to hold it while it is open.
    Q_PROPERTY(QObject* menuRows READ menuRows CONSTANT FINAL)
    Q_PROPERTY(bool menuShown READ menuShown NOTIFY menuChanged FINAL)
    // The surface, in window coordinates.
    Q_PROPERTY(QRectF surface READ surface NOTIFY surfaceChanged FINAL)
    Q_PROPERTY(double flare READ flare NOTIFY flareChanged FINAL)
    Q_PROPERTY(double radius READ radius NOTIFY radiusChanged FINAL)
    Q_PROPERTY(QRectF hairline READ hairline NOTIFY hairlineChanged FINAL)
    Q_PROPERTY(bool concealed READ concealed NOTIFY concealedChanged FINAL)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY collapsedChanged FINAL)
    // A click anywhere on the peek behaves as a click on the strip.
    Q_PROPERTY(bool peeking READ peeking NOTIFY peekingChanged FINAL)
    Q_PROPERTY(double shadowOffsetX READ shadowOffsetX NOTIFY shadowOffsetXChanged FINAL)
    // The open content: the header row's height (0 unless open with
    // something to head) and the padding above and below.
    Q_PROPERTY(double headerHeight READ headerHeight NOTIFY headerHeightChanged FINAL)
    Q_PROPERTY(double contentPadding READ contentPadding NOTIFY contentPaddingChanged FINAL)

  public:
    using QObject::QObject;

    virtual bool hasEdge() const = 0;
    virtual bool left() const = 0;
    virtual bool showsDetails() const = 0;
    virtual QObject* dashes() const = 0;
    virtual int more() const = 0;
    virtual QString moreLabel() const = 0;
    virtual QObject* marks() const = 0;
    virtual QString foldedText() const = 0;
    virtual QString foldedLabel() const = 0;
    virtual bool isSnoozed() const = 0;
    virtual bool hasCompanion() const = 0;
    virtual QString accessibilityLabel() const = 0;
    virtual double opacity() const = 0;
    virtual bool labelShown() const = 0;
    virtual QObject* labelRows() const = 0;
    virtual QString labelMore() const = 0;
    virtual double labelX() const = 0;
    virtual double labelCentreY() const = 0;
    virtual QObject* menuRows() const = 0;
    virtual bool menuShown() const = 0;
    virtual QRectF surface() const = 0;
    virtual double flare() const = 0;
    virtual double radius() const = 0;
    virtual QRectF hairline() const = 0;
    virtual bool concealed() const = 0;
    virtual bool collapsed() const = 0;
    virtual bool peeking() const = 0;
    virtual double shadowOffsetX() const = 0;
    virtual double headerHeight() const = 0;
    virtual double contentPadding() const = 0;

    // The strip's press-and-drag gesture, in window y (down from the top).
    Q_INVOKABLE virtual void press(double windowY, double currentY) = 0;
    Q_INVOKABLE virtual void release() = 0;
    /// The gesture was taken away before its release: it ends as a release
    /// away from the strip does.
    Q_INVOKABLE virtual void cancel() = 0;
    /// The accessibility action and a click on the peeking panel.
    Q_INVOKABLE virtual void activate() = 0;
    Q_INVOKABLE virtual void perform(int action) = 0;
    /// The menu opened at `windowRect`, or went away.
    Q_INVOKABLE virtual void showMenu(const QRectF& windowRect) = 0;
    Q_INVOKABLE virtual void hideMenu() = 0;
    /// The strip left the view tree: its wait for dimming ends.
    Q_INVOKABLE virtual void hidden() = 0;

  Q_SIGNALS:
    void hasEdgeChanged();
    void leftChanged();
    void showsDetailsChanged();
    void moreChanged();
    void moreLabelChanged();
    void foldedTextChanged();
    void foldedLabelChanged();
    void isSnoozedChanged();
    void hasCompanionChanged();
    void accessibilityLabelChanged();
    void opacityChanged();
    void labelShownChanged();
    void labelMoreChanged();
    void labelXChanged();
    void labelCentreYChanged();
    void surfaceChanged();
    void flareChanged();
    void radiusChanged();
    void hairlineChanged();
    void concealedChanged();
    void collapsedChanged();
    void peekingChanged();
    void shadowOffsetXChanged();
    void headerHeightChanged();
    void contentPaddingChanged();
    void menuChanged();
};

}  // namespace brimlatch
