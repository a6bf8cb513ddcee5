/*
 * Works out what a code block shows and tells its views when that changes. New code or a new
 * language goes through relayout, which splits the lines and finds the diff marks, and then
 * refold, which rebuilds the rows and emits layoutChanged; a change of unfolding needs refold
 * alone. When kept() holds, the unfolding and the "Copied" state live in the store and takeKept
 * copies them into the members that the getters read; otherwise the members are set directly.
 */
#include "CodeBlockLayout.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

#include <chrono>
#include <map>

#include "Conversation/Prose/SyntaxTint.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::conversation {

CodeBlockLayout::CodeBlockLayout(QObject* parent) : QObject(parent) {}

QString CodeBlockLayout::languageName(const std::optional<std::string>& language, bool isDiff) {
    static const std::map<std::string, const char*> names{
        {"swift", "Swift"},   {"js", "JavaScript"},    {"javascript", "JavaScript"},
        {"jsx", "JSX"},       {"ts", "TypeScript"},    {"typescript", "TypeScript"},
        {"tsx", "TSX"},       {"py", "Python"},        {"python", "Python"},
        {"go", "Go"},         {"rust", "Rust"},        {"rs", "Rust"},
        {"sh", "Shell"},      {"bash", "Shell"},       {"zsh", "Shell"},
        {"shell", "Shell"},   {"console", "Terminal"}, {"json", "JSON"},
        {"yaml", "YAML"},     {"yml", "YAML"},         {"toml", "TOML"},
        {"rb", "Ruby"},       {"ruby", "Ruby"},        {"java", "Java"},
        {"kotlin", "Kotlin"}, {"kt", "Kotlin"},        {"c", "C"},
        {"cpp", "C++"},       {"objc", "Objective-C"}, {"cs", "C#"},
        {"sql", "SQL"},       {"css", "CSS"},          {"html", "HTML"},
        {"xml", "XML"},       {"md", "Markdown"},      {"markdown", "Markdown"},
        {"text", "Text"},     {"txt", "Text"}};
    if (isDiff)
        return QStringLiteral("Diff");
    if (!language || language->empty())
        return QStringLiteral("Code");
    // Lookup ignores case. A language missing from the table is capitalised word by word, as
    // "visual basic" gives "Visual Basic".
    std::string lower = unicode::lowercased(*language);
    if (auto found = names.find(lower); found != names.end())
        return QString::fromUtf8(found->second);
    std::string result;
    std::size_t start = 0;
    while (start <= lower.size()) {
        std::size_t space = lower.find(' ', start);
        std::string_view word = std::string_view(lower).substr(
            start, space == std::string::npos ? std::string::npos : space - start);
        if (start > 0)
            result += ' ';
        result += unicode::capitalizedFirst(word);
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    return QString::fromStdString(result);
}

std::optional<std::string> CodeBlockLayout::tag() const {
    if (language_.isEmpty())
        return std::nullopt;
    return language_.toStdString();
}

// Splitting empty code still gives one empty line, so lineCount is at least 1. The former marks
// are cleared first, as the new code may have none.
void CodeBlockLayout::relayout() {
    const std::string code = code_.toStdString();
    lines_ = code_.split(QLatin1Char('\n'));
    isDiff_ = SyntaxTint::isDiff(tag(), code);
    marks_.clear();
    if (auto marks = SyntaxTint::lineMarks(tag(), code)) {
        for (SyntaxTint::LineMark mark : *marks)
            marks_.push_back(static_cast<int>(mark));
    }
    refold();
}

void CodeBlockLayout::setLanguage(const QString& language) {
    if (language_ == language)
        return;
    language_ = language;
    relayout();
}

void CodeBlockLayout::setCode(const QString& code) {
    if (code_ == code)
        return;
    code_ = code;
    relayout();
}

void CodeBlockLayout::setShowsAll(bool showsAll) {
    // While kept, only the store is written; showsAll_ follows through takeKept, which is
    // connected to the store's changed signal.
    if (kept()) {
        store_->setFlag(showsAllKey(), showsAll);
        return;
    }
    if (showsAll_ == showsAll)
        return;
    showsAll_ = showsAll;
    refold();
}

void CodeBlockLayout::setStore(RowStateStore* store) {
    if (store_ == store)
        return;
    // The former store's connection goes first, or its changes would still call takeKept.
    QObject::disconnect(storeChanged_);
    store_ = store;
    if (store_)
        storeChanged_ = connect(store_, &RowStateStore::changed, this, &CodeBlockLayout::takeKept);
    takeKept();
    Q_EMIT keptChanged();
}

void CodeBlockLayout::setStateKey(const QString& key) {
    if (stateKey_ == key)
        return;
    stateKey_ = key;
    takeKept();
    Q_EMIT keptChanged();
}

// Without a store or a key the members stay as they were. Otherwise the rows are rebuilt only if
// the unfolding differs, not for every change in the store.
void CodeBlockLayout::takeKept() {
    if (!kept())
        return;
    setCopied(store_->flag(copiedKey()));
    if (const bool showsAll = store_->flag(showsAllKey()); showsAll != showsAll_) {
        showsAll_ = showsAll;
        refold();
    }
}

void CodeBlockLayout::setCopied(bool copied) {
    if (copied_ == copied)
        return;
    copied_ = copied;
    Q_EMIT copiedChanged();
}

QString CodeBlockLayout::displayName() const {
    return languageName(tag(), isDiff_);
}

QString CodeBlockLayout::foldTitle() const {
    if (showsAll_)
        return QStringLiteral("Show less");
    return QStringLiteral("Show all %1 lines").arg(lineCount());
}

// With 30 lines a folded block shows 24; with exactly 24 it is not foldable and shows them all.
int CodeBlockLayout::shownCount() const {
    return showsAll_ || !foldable() ? lineCount() : kFoldedLines;
}

QString CodeBlockLayout::shownText() const {
    return lines_.mid(0, shownCount()).join(QLatin1Char('\n'));
}

// The rows are built once per change: views read them row by row.
void CodeBlockLayout::refold() {
    rows_.clear();
    // Only marked code gets rows, and a line past the end of the marks counts as context. The
    // signal goes out even without rows, since the shown text and the fold title depend on it too.
    if (!marks_.empty()) {
        for (int i = 0; i < shownCount(); ++i) {
            QVariantMap row;
            row["text"] = lines_[i];
            row["mark"] = i < int(marks_.size()) ? marks_[std::size_t(i)] : 0;
            rows_ << row;
        }
    }
    Q_EMIT layoutChanged();
}

void CodeBlockLayout::copy() {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(code_);
    }
    // Each press has its own reset; an earlier one is not cancelled, so the
    // label returns 1.4 s after the first of several quick presses.
    if (kept()) {
        store_->raiseFor(copiedKey(), kCopiedMilliseconds);
        return;
    }
    setCopied(true);
    // Finished resets are removed so the list does not grow with every press. With presses at 0 s
    // and 1 s, the first reset ends the label at 1.4 s and the second finds nothing to change at
    // 2.4 s.
    std::erase_if(resets_, [](const TimerHandle& reset) { return !reset.isActive(); });
    resets_.push_back(MainActor::current().after(
        std::chrono::milliseconds(kCopiedMilliseconds),
        self_.bind([](CodeBlockLayout& self) { self.setCopied(false); })));
}

}  // namespace brimlatch::conversation
