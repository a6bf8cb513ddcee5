// What a code block of agent markdown shows: its display name, which lines
// are shown while folded, the added and removed marks of a diff, and the
// "Copied" feedback of its copy button.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "UI/Conversation/RowStateStore.hpp"

namespace brimlatch::conversation {

class CodeBlockLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Empty: the fence names no language.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY layoutChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY layoutChanged)
    Q_PROPERTY(bool showsAll READ showsAll WRITE setShowsAll NOTIFY layoutChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY layoutChanged)
    Q_PROPERTY(bool isDiff READ isDiff NOTIFY layoutChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY layoutChanged)
    Q_PROPERTY(bool foldable READ foldable NOTIFY layoutChanged)
    Q_PROPERTY(QString foldTitle READ foldTitle NOTIFY layoutChanged)
    // The tint language of the shown text: none for a diff.
    Q_PROPERTY(QString tintLanguage READ tintLanguage NOTIFY layoutChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY layoutChanged)
    // With marks, one row per shown line: {text, mark} (0 context, 1 added,
    // 2 removed); without, empty.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY layoutChanged)
    Q_PROPERTY(bool marked READ marked NOTIFY layoutChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    // Where the page keeps this block's unfolding and its "Copied" feedback,
    // under `stateKey`, so that a block made again (its row scrolled out and
    // back) shows both as they were. Without a store or a key the block
    // keeps them itself, for its own life.
    Q_PROPERTY(
        brimlatch::conversation::RowStateStore* store READ store WRITE setStore NOTIFY keptChanged)
    Q_PROPERTY(QString stateKey READ stateKey WRITE setStateKey NOTIFY keptChanged)

  public:
    static constexpr int kFoldedLines = 24;
    static constexpr int kCopiedMilliseconds = 1400;

    explicit CodeBlockLayout(QObject* parent = nullptr);

    /// "Diff" for a diff, "Code" without a language, the table's name, or the
    /// language capitalised word by word.
    static QString languageName(const std::optional<std::string>& language, bool isDiff);

    QString language() const { return language_; }
    void setLanguage(const QString& language);
    QString code() const { return code_; }
    void setCode(const QString& code);
    bool showsAll() const { return showsAll_; }
    void setShowsAll(bool showsAll);
    QString displayName() const;
    bool isDiff() const { return isDiff_; }
    int lineCount() const { return int(lines_.size()); }
    bool foldable() const { return lineCount() > kFoldedLines; }
    QString foldTitle() const;
    QString tintLanguage() const { return isDiff_ ? QString() : language_; }
    QString shownText() const;
    QVariantList rows() const { return rows_; }
    bool marked() const { return !marks_.empty(); }
    bool copied() const { return copied_; }
    RowStateStore* store() const { return store_; }
    void setStore(RowStateStore* store);
    QString stateKey() const { return stateKey_; }
    void setStateKey(const QString& key);

    /// Puts the whole code on the clipboard, folded lines too, and shows
    /// "Copied" for 1.4 s from this press.
    Q_INVOKABLE void copy();
    Q_INVOKABLE void toggle() { setShowsAll(!showsAll_); }

  Q_SIGNALS:
    void layoutChanged();
    void copiedChanged();
    void keptChanged();

  private:
    void relayout();
    void refold();
    std::optional<std::string> tag() const;
    int shownCount() const;
    bool kept() const { return store_ && !stateKey_.isEmpty(); }
    QString showsAllKey() const { return QStringLiteral("showsAll|") + stateKey_; }
    QString copiedKey() const { return QStringLiteral("copied|") + stateKey_; }
    /// Takes the unfolding and the feedback from the store, when kept there.
    void takeKept();
    void setCopied(bool copied);

    QString language_;
    QString code_;
    bool showsAll_ = false;
    bool isDiff_ = false;
    QStringList lines_{QString()};
    std::vector<int> marks_;
    QVariantList rows_;
    bool copied_ = false;
    std::vector<TimerHandle> resets_;
    QPointer<RowStateStore> store_;
    QString stateKey_;
    QMetaObject::Connection storeChanged_;
    WeakSelf<CodeBlockLayout> self_{this};
};

}  // namespace brimlatch::conversation
