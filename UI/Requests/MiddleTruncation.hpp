// Shortening a text in its middle so that it fits a number of lines at a
// width: paths and parameter values keep their beginning and their end, the
// part that tells them apart. Laid out with the same font and wrapping as
// the text that shows the result.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>
#include <QString>

namespace brimlatch::requests {

class MiddleTruncation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// How many lines `text` takes at `width` in `font`, wrapping anywhere.
    static int lineCount(const QString& text, const QFont& font, double width);
    /// `text` itself when it fits `lines` lines at `width`; otherwise its
    /// longest beginning and end joined by "…" that fit, the beginning
    /// taking the extra character. A width of 0 or less changes nothing.
    Q_INVOKABLE static QString fit(const QString& text, const QFont& font, double width, int lines);
};

}  // namespace brimlatch::requests
