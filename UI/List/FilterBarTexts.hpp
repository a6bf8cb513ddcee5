// The filter bar's words and width variants for its views, from the same
// rules the list's tests check.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace brimlatch {

class FilterBarTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    explicit FilterBarTexts(QObject* parent = nullptr) : QObject(parent) {}

    /// Per variant, widest first: [trailing step, machine fit] as numbers
    /// (0 words, 1 short, 2 least; 0 full, 1 short, 2 cut, 3 glyph).
    Q_INVOKABLE QVariantList variants(bool hasMenu) const;
    /// "3 marked read", "3 read" or "" by step.
    Q_INVOKABLE QString receiptText(int count, int step) const;
    Q_INVOKABLE QString receiptTooltip(int count) const;
    Q_INVOKABLE QString undoAccessibility(int count) const;
    Q_INVOKABLE QString segmentAccessibility(const QString& title, int count) const;
    /// The machine button's title for a stored filter; "" for none.
    Q_INVOKABLE QString machineTitle(int fit, const QString& stored) const;
    /// The (floor, cap) of the machine title; empty in the glyph variant.
    Q_INVOKABLE QVariantList machineTitleWidth(int fit) const;
    Q_INVOKABLE QString machineTooltip(const QString& stored) const;
    Q_INVOKABLE QString machineAccessibility(const QString& stored) const;
    /// Where the machine menu goes under its button at `anchor` in a layer
    /// of `width` × `height`: scrimTop, scrimHeight, listX, listY, maxHeight.
    Q_INVOKABLE QVariantMap machineMenuGeometry(const QRectF& anchor, double width, double height,
                                                double listWidth) const;
};

}  // namespace brimlatch
