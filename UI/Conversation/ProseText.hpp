// The inline text of agent prose written into a read-only text item's
// document: emphasis, strike-through, code spans on a tile and links in the
// link colour, with file paths linked against the session's folder. Agent
// text is inserted as plain text with character formats, never read as HTML,
// so tags show as written and nothing is ever fetched.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickTextDocument>
#include <QString>

#include "Core/Payload/PlanMarkdown.hpp"
#include "PathLinkChecks.hpp"
#include "UI/Latch/TextStyle.hpp"

class QTextDocument;

namespace brimlatch::conversation {

class ProseText : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY inputsChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputsChanged)
    Q_PROPERTY(brimlatch::latch::TextStyle::Style textStyle READ textStyle WRITE setTextStyle NOTIFY
                   inputsChanged)
    Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY inputsChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY inputsChanged)
    // Empty: no path links (markdown links still show).
    Q_PROPERTY(QString linkFolder READ linkFolder WRITE setLinkFolder NOTIFY inputsChanged)
    Q_PROPERTY(brimlatch::conversation::PathLinkChecks* checks READ checks WRITE setChecks NOTIFY
                   inputsChanged)
    // The text is drawn magnified by this factor and scaled back by the view,
    // so fractional sizes reach the glyphs.
    Q_PROPERTY(int magnification READ magnification NOTIFY inputsChanged)

  public:
    using Style = latch::TextStyle::Style;
    explicit ProseText(QObject* parent = nullptr);

    /// The factor of the code-span font to the scale: 0.96 in prose, 0.92
    /// in every other style.
    static double codeFactor(Style style) { return style == Style::Prose ? 0.96 : 0.92; }
    /// Writes `styled` into `document` in `style` at `scale`, magnified.
    static void write(QTextDocument& document, const StyledText& styled, Style style, double scale,
                      int weight, int magnification);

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
    QString linkFolder() const { return folder_; }
    void setLinkFolder(const QString& folder);
    PathLinkChecks* checks() const { return checks_; }
    void setChecks(PathLinkChecks* checks);
    int magnification() const;
    /// While QML sets the properties one by one the document is written
    /// once, when the last is set, rather than again for each.
    void classBegin() override { building_ = true; }
    void componentComplete() override;

  Q_SIGNALS:
    void inputsChanged();

  private:
    void restyle();

    // Between classBegin and componentComplete.
    bool building_ = false;
    QPointer<QQuickTextDocument> document_;
    QString text_;
    Style style_ = Style::Body;
    int weight_ = 0;
    double scale_ = 1.0;
    QString folder_;
    QPointer<PathLinkChecks> checks_;
    QMetaObject::Connection answered_;
};

}  // namespace brimlatch::conversation
