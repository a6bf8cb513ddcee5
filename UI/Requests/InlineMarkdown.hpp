// One short agent text with inline styling (emphasis, code spans, links)
// written into a read-only text item's document in a design-system style.
// Inserted as plain text with formats: markup never becomes HTML. Drawn
// magnified and scaled back by its view, as every text of the design system.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>

#include "UI/Latch/TextStyle.hpp"

namespace brimlatch::requests {

class InlineMarkdown : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY inputsChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputsChanged)
    Q_PROPERTY(brimlatch::latch::TextStyle::Style textStyle READ textStyle WRITE setTextStyle NOTIFY
                   inputsChanged)
    Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY inputsChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY inputsChanged)
    Q_PROPERTY(int magnification READ magnification NOTIFY inputsChanged)

  public:
    using Style = latch::TextStyle::Style;
    explicit InlineMarkdown(QObject* parent = nullptr);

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
    int magnification() const;

  Q_SIGNALS:
    void inputsChanged();

  private:
    void rewrite();

    QPointer<QQuickTextDocument> document_;
    QString text_;
    Style style_ = Style::Callout;
    int weight_ = 0;
    double scale_ = 1.0;
};

}  // namespace brimlatch::requests
