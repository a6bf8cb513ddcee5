// Agent text written as it is into a read-only text item's document, in one of
// the design system's styles with the style's own line pitch. Nothing in it is
// read as markup. Held to a number of lines, its end is cut and "…" added, so
// that what the item shows, and what a reader selects and copies, is the
// text as far as it fits.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickTextDocument>
#include <QString>

#include "UI/Latch/TextStyle.hpp"

class QTextDocument;

namespace brimlatch::conversation {

class PlainText : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY inputsChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputsChanged)
    Q_PROPERTY(brimlatch::latch::TextStyle::Style textStyle READ textStyle WRITE setTextStyle NOTIFY
                   inputsChanged)
    Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY inputsChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY inputsChanged)
    // At most this many laid-out lines; 0 sets no limit.
    Q_PROPERTY(int lines READ lines WRITE setLines NOTIFY inputsChanged)
    // The width the text wraps at, in the item's magnified units; the limit
    // waits for a width above 0.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int magnification READ magnification NOTIFY inputsChanged)
    // What the document holds: the text, or its beginning and "…".
    Q_PROPERTY(QString shown READ shown NOTIFY shownChanged)

  public:
    using Style = latch::TextStyle::Style;
    explicit PlainText(QObject* parent = nullptr);

    /// Writes `text` into `document` in `style` at `scale`, magnified.
    static void write(QTextDocument& document, const QString& text, Style style, double scale,
                      int weight);
    /// `text` when it takes at most `lines` lines at `width`; otherwise its
    /// longest beginning that, followed by "…", still does. A limit or a
    /// width of 0 or less changes nothing.
    static QString limited(const QString& text, Style style, double scale, int weight, double width,
                           int lines);

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    QString text() const { return text_; }
    void setText(const QString& text);
    Style textStyle() const { return style_; }
    void setTextStyle(Style style);
    int weight() const { return weight_; }
    void setWeight(int weight);
    double scale() const { return scale_; }
    void setScale(double scale);
    int lines() const { return lines_; }
    void setLines(int lines);
    double width() const { return width_; }
    void setWidth(double width);
    int magnification() const;
    QString shown() const { return shown_; }
    /// While QML sets the properties one by one the document is written
    /// once, when the last is set, rather than again for each.
    void classBegin() override { building_ = true; }
    void componentComplete() override;

  Q_SIGNALS:
    void inputsChanged();
    // Apart from the inputs: the item's width follows the magnification,
    // which a change of width must not appear to move.
    void widthChanged();
    void shownChanged();

  private:
    void rewrite();

    // Between classBegin and componentComplete.
    bool building_ = false;
    QPointer<QQuickTextDocument> document_;
    QString text_;
    QString shown_;
    Style style_ = Style::Body;
    int weight_ = 0;
    double scale_ = 1.0;
    int lines_ = 0;
    double width_ = 0;
};

}  // namespace brimlatch::conversation
