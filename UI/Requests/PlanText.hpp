// A plan written into one read-only text document, so that the whole plan
// selects and copies as one text: headings, list items with their markers in
// a trailing-aligned column, paragraphs with inline styling, and code lines
// as written. Agent text is inserted as plain text with character formats,
// never read as HTML, so tags show as written and nothing is ever fetched.
// The document is drawn magnified and scaled back by its view, so that
// fractional text sizes reach the glyphs.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickTextDocument>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <utility>
#include <vector>

#include "Core/Payload/PlanMarkdown.hpp"

class QTextCursor;
class QTextDocument;

namespace brimlatch::requests {

class PlanText : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY inputsChanged)
    Q_PROPERTY(QString plan READ plan WRITE setPlan NOTIFY inputsChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
    // The ink of list markers.
    Q_PROPERTY(QColor markerColour READ markerColour WRITE setMarkerColour NOTIFY inputsChanged)
    Q_PROPERTY(int magnification READ magnification NOTIFY scaleChanged)
    // The text item's width: nothing is written while it has none, so a long
    // plan is never laid out a word to a line first.
    Q_PROPERTY(double layoutWidth READ layoutWidth WRITE setLayoutWidth NOTIFY layoutWidthChanged)
    // The frames of the code blocks in the view's units (not magnified),
    // for the tiles drawn behind them.
    Q_PROPERTY(QVariantList codeFrames READ codeFrames NOTIFY codeFramesChanged)

  public:
    /// Points between two blocks, and more above a heading.
    static constexpr double blockSpacing = 7;
    static constexpr double headingSpace = 3;
    /// A code block's padding inside its tile.
    static constexpr double codeInsetX = 9;
    static constexpr double codeInsetY = 6;
    /// The marker column's least width and its gap to the item's text.
    static constexpr double markerColumn = 11;
    static constexpr double markerGap = 6;

    /// A code span's size against the text around it.
    static constexpr double codeSpanFactor = 0.92;

    /// The first and last document block of each code block, in order.
    using CodeRanges = std::vector<std::pair<int, int>>;

    explicit PlanText(QObject* parent = nullptr);

    /// The factor that makes every size the plan uses whole at `scale`.
    static int magnificationFor(double scale);
    /// Writes `blocks` into `document`, replacing what it held.
    static CodeRanges write(QTextDocument& document, const std::vector<PlanBlock>& blocks,
                            double scale, int magnification, const QColor& markerColour);
    /// Inserts inline-styled agent text at the cursor in `base`, code spans
    /// in `codeSpan`; line breaks inside it become spaces.
    static void insertStyled(QTextCursor& cursor, const StyledText& styled, const QFont& base,
                             const QFont& codeSpan);
    /// The code blocks' frames in the document's own (magnified) units, once
    /// it is laid out at its width.
    static std::vector<QRectF> codeFramesOf(QTextDocument& document, const CodeRanges& ranges);

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    QString plan() const { return plan_; }
    void setPlan(const QString& plan);
    double scale() const { return scale_; }
    void setScale(double scale);
    QColor markerColour() const { return markerColour_; }
    void setMarkerColour(const QColor& colour);
    int magnification() const { return magnificationFor(scale_); }
    double layoutWidth() const { return layoutWidth_; }
    void setLayoutWidth(double width);
    QVariantList codeFrames() const { return codeFrames_; }

    // A long plan is written once, when the view has set every input.
    void classBegin() override { building_ = true; }
    void componentComplete() override;

  Q_SIGNALS:
    void inputsChanged();
    void scaleChanged();
    void layoutWidthChanged();
    void codeFramesChanged();

  private:
    void rewrite();
    void measureCode();

    QPointer<QQuickTextDocument> document_;
    QString plan_;
    double scale_ = 1.0;
    QColor markerColour_;
    CodeRanges code_;
    QVariantList codeFrames_;
    QMetaObject::Connection resized_;
    bool building_ = false;
    double layoutWidth_ = 0;
    /// What the document holds was written for the inputs it has now.
    bool written_ = false;
};

}  // namespace brimlatch::requests
