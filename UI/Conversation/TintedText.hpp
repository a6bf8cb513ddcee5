// Code written into a read-only text item's document in the syntax colours,
// as plain text with character formats. A marked diff line has its first
// character in green or red and the rest tinted without a language.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickTextDocument>

#include <optional>
#include <string>

class QTextDocument;

namespace brimlatch::conversation {

class TintedText : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY inputsChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputsChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY inputsChanged)
    // 0 context, 1 added, 2 removed.
    Q_PROPERTY(int mark READ mark WRITE setMark NOTIFY inputsChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY inputsChanged)
    Q_PROPERTY(int magnification READ magnification NOTIFY inputsChanged)

  public:
    explicit TintedText(QObject* parent = nullptr);

    static void write(QTextDocument& document, const QString& text,
                      const std::optional<std::string>& language, int mark, double scale,
                      int magnification);

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    QString text() const { return text_; }
    void setText(const QString& text);
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    int mark() const { return mark_; }
    void setMark(int mark);
    double scale() const { return scale_; }
    void setScale(double scale);
    int magnification() const;
    /// While QML sets the properties one by one the document is written
    /// once, when the last is set, rather than again for each.
    void classBegin() override { building_ = true; }
    void componentComplete() override;

  Q_SIGNALS:
    void inputsChanged();

  private:
    void rewrite();

    // Between classBegin and componentComplete.
    bool building_ = false;
    QPointer<QQuickTextDocument> document_;
    QString text_;
    QString language_;
    int mark_ = 0;
    double scale_ = 1.0;
};

}  // namespace brimlatch::conversation
