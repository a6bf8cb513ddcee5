/*
 * Turns a tool call's detail into a bounded list of pieces and hands them to QML as plain maps.
 * show() takes the detail in, asks piecesOf() for new pieces only when its inputs differ from the
 * last ones, and signals once if something shown has changed; pieces() and view() then build fresh
 * maps from the stored state. Text taken from the call is escaped by visibleText() before it is
 * cut into chunks or put in rows, so the stored byte offsets refer to the escaped text.
 */
#include "UI/Requests/ToolDetailModel.hpp"

#include <algorithm>

#include <QStringList>
#include <QVariantMap>

#include "Core/Session/SubagentDisplay.hpp"
#include "UI/Requests/VisibleText.hpp"

namespace brimlatch::requests {
namespace {

using Piece = ToolDetailModel::Piece;
using Type = Piece::Type;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

Piece caption(std::string_view words) {
    Piece piece;
    piece.type = Type::caption;
    piece.text = visibleText(words);
    return piece;
}

Piece code(std::string_view body, int maximum, std::optional<int> previewLines, bool monospaced,
           bool prompt) {
    Piece piece;
    piece.type = Type::code;
    piece.text = visibleText(body);
    // A preview can only lower the maximum, and at least one line stays: with a maximum of 8, a
    // preview of 3 gives 3, 20 gives 8 and 0 gives 1.
    piece.lines = previewLines ? std::max(1, std::min(*previewLines, maximum)) : maximum;
    piece.monospaced = monospaced;
    piece.prompt = prompt;
    // Chunks are byte spans into the escaped text, so they must be cut after visibleText() has had
    // its chance to lengthen it.
    piece.chunks = ToolDetailModel::chunksOf(piece.text);
    return piece;
}

/// Where to cut a line too long for one chunk, between `from` and `limit`:
/// after the last space or tab in the second half, else before the last
/// character that starts at or before `limit`.
std::size_t cutBefore(std::string_view text, std::size_t from, std::size_t limit) {
    // From 0 with a limit of 4096 this looks back from byte 4095 to byte 2048; a blank found there
    // stays at the end of the earlier chunk, so no byte is lost.
    for (std::size_t at = limit; at > from + (limit - from) / 2; --at) {
        if (text[at - 1] == ' ' || text[at - 1] == '\t') {
            return at;
        }
    }
    // Reading text[limit] needs a line that runs past the limit, which chunksOf() checks before it
    // calls. Stopping at from + 1 makes each cut take at least one byte, so even a long run of
    // stray continuation bytes cannot stall the caller's loop.
    std::size_t at = limit;
    // Never inside a character: continuation bytes are 10xxxxxx.
    while (at > from + 1 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

Piece diff(const EditHunk& hunk) {
    Piece piece;
    piece.type = Type::diff;
    for (const auto& line : ToolDetailModel::diffLines(hunk.oldString)) {
        piece.rows.push_back({"-", visibleText(line), std::nullopt, true});
    }
    for (const auto& line : ToolDetailModel::diffLines(hunk.newString)) {
        piece.rows.push_back({"+", visibleText(line), std::nullopt, false});
    }
    return piece;
}

// The switch has no default, so a compiler can warn when a new Type is left out; the last return
// serves only a value outside the enumerators.
const char* typeName(Type type) {
    switch (type) {
        case Type::caption:
            return "caption";
        case Type::code:
            return "code";
        case Type::diff:
            return "diff";
        case Type::options:
            return "options";
        case Type::chip:
            return "chip";
        case Type::parameters:
            return "parameters";
    }
    return "caption";
}

}  // namespace

// An empty body still gives one empty line, and "a\n" gives "a" and an empty line, so a side of a
// diff has at least one row.
std::vector<std::string> ToolDetailModel::diffLines(std::string_view body) {
    std::vector<std::string> lines;
    std::string_view::size_type start = 0;
    while (lines.size() < 8) {
        const auto end = body.find('\n', start);
        lines.emplace_back(
            body.substr(start, end == std::string_view::npos ? body.npos : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

std::vector<Piece::Span> ToolDetailModel::chunksOf(std::string_view text) {
    std::vector<Piece::Span> chunks;
    std::size_t start = 0;  // the open chunk's first byte
    std::size_t end = 0;    // the end of its last whole line
    std::size_t lines = 0;  // its lines
    std::size_t lineStart = 0;
    while (true) {
        const std::size_t feed = text.find('\n', lineStart);
        const std::size_t lineEnd = feed == std::string_view::npos ? text.size() : feed;
        // Closes the open chunk before a line that would overfill it; the byte count runs from the
        // chunk's start and so includes the feeds between its lines. 65 short lines give one chunk
        // of 64 and one of 1.
        if (lines > 0 && (lineEnd - start > chunkBytes || lines == chunkLines)) {
            chunks.push_back({start, end - start});
            lines = 0;
        }
        if (lines == 0) {
            start = lineStart;
        }
        // Only a chunk holding just this line can be too long here, as a fuller one was closed
        // above. A line of 10000 ASCII bytes without blanks becomes chunks of 4096 and 4096, and
        // the 1808 left stay open for following lines to join.
        while (lineEnd - start > chunkBytes) {
            const std::size_t cut = cutBefore(text, start, start + chunkBytes);
            chunks.push_back({start, cut - start});
            start = cut;
        }
        end = lineEnd;
        ++lines;
        if (feed == std::string_view::npos) {
            break;
        }
        lineStart = feed + 1;
    }
    // The last chunk is still open when the text ends, so it is added here; an empty text gives
    // one chunk of length 0.
    chunks.push_back({start, end - start});
    return chunks;
}

std::vector<Piece> ToolDetailModel::piecesOf(const ToolDetail& detail,
                                             std::optional<int> previewLines) {
    std::vector<Piece> pieces;
    if (const auto* bash = detail.as<ToolDetail::Bash>()) {
        pieces.push_back(code(bash->command, 8, previewLines, true, true));
        if (bash->background) {
            pieces.push_back(caption("Runs in the background"));
        }
    } else if (const auto* edit = detail.as<ToolDetail::Edit>()) {
        pieces.push_back(caption(edit->path));
        // Five hunks give three diffs and the caption "+2 more changes".
        for (std::size_t index = 0; index < edit->hunks.size() && index < 3; ++index) {
            pieces.push_back(diff(edit->hunks[index]));
        }
        if (edit->hunks.size() > 3) {
            pieces.push_back(
                caption("+" + std::to_string(edit->hunks.size() - 3) + " more changes"));
        }
    } else if (const auto* write = detail.as<ToolDetail::Write>()) {
        pieces.push_back(
            caption(write->path + " · " + std::to_string(write->lineCount) + " lines"));
        pieces.push_back(code(write->content, 12, previewLines, true, false));
    } else if (const auto* question = detail.as<ToolDetail::Question>()) {
        Piece options;
        options.type = Type::options;
        // Numbers count from 1 over the first question's options; an inquiry without questions
        // still gets an options piece, with no rows.
        if (!question->inquiry.questions.empty()) {
            int number = 0;
            for (const auto& option : question->inquiry.questions.front().options) {
                options.rows.push_back(
                    {std::to_string(++number), visibleText(option.label),
                     option.detail ? std::optional(visibleText(*option.detail)) : std::nullopt});
            }
        }
        pieces.push_back(std::move(options));
    } else if (const auto* plan = detail.as<ToolDetail::Plan>()) {
        pieces.push_back(code(plan->markdown, 16, previewLines, false, false));
    } else if (const auto* read = detail.as<ToolDetail::Read>()) {
        pieces.push_back(caption(read->path));
    } else if (const auto* search = detail.as<ToolDetail::Search>()) {
        pieces.push_back(search->path ? caption(*search->path)
                                      : code(search->pattern, 8, previewLines, true, false));
    } else if (const auto* web = detail.as<ToolDetail::Web>()) {
        pieces.push_back(caption(web->target));
    } else if (const auto* agent = detail.as<ToolDetail::Agent>()) {
        pieces.push_back(caption("Helper: " + SubagentDisplay::friendlyName(agent->kind)));
    } else if (const auto* next = detail.as<ToolDetail::NextStep>()) {
        pieces.push_back(caption(next->box.recap));
    } else if (const auto* other = detail.as<ToolDetail::Other>()) {
        // The chip and the grid are independent: an MCP tool without parameters shows the chip
        // alone, and another tool without them adds no piece.
        if (other->toolName.starts_with("mcp__")) {
            Piece chip;
            chip.type = Type::chip;
            chip.text = "MCP tool";
            pieces.push_back(std::move(chip));
        }
        if (!other->parameters.empty()) {
            Piece grid;
            grid.type = Type::parameters;
            for (const auto& parameter : other->parameters) {
                grid.rows.push_back({visibleText(parameter.key), visibleText(parameter.value),
                                     std::nullopt, false});
            }
            pieces.push_back(std::move(grid));
        }
    }
    return pieces;
}

std::optional<std::string> ToolDetailModel::riskNoteOf(const ToolDetail& detail,
                                                       bool onAnotherMachine) {
    if (onAnotherMachine && detail.as<ToolDetail::Write>()) {
        return std::nullopt;
    }
    return detail.riskNote();
}

void ToolDetailModel::show(const std::optional<ToolDetail>& detail, std::optional<int> previewLines,
                           bool onAnotherMachine, const std::string& key, bool handsOver,
                           bool answered) {
    // The same call again gives the same pieces, and any note but a write's
    // (which a look-up may have found since): a long command is neither cut
    // nor read again on every change of its session.
    const bool same =
        detail == shown_ && previewLines == shownPreview_ && onAnotherMachine == shownElsewhere_;
    const bool asksAgain = !same || (detail && detail->as<ToolDetail::Write>());
    auto note = !asksAgain ? riskNote_
                : detail   ? riskNoteOf(*detail, onAnotherMachine)
                           : std::nullopt;
    bool moved =
        note != riskNote_ || key != key_ || handsOver != handsOver_ || answered != answered_;
    if (!same) {
        auto pieces = detail ? piecesOf(*detail, previewLines) : std::vector<Piece>{};
        // A different detail can still yield equal pieces, and then it causes no signal by itself;
        // the comparison is skipped once something else has changed.
        moved = moved || pieces != pieces_;
        pieces_ = std::move(pieces);
        shown_ = detail;
        shownPreview_ = previewLines;
        shownElsewhere_ = onAnotherMachine;
    }
    riskNote_ = std::move(note);
    key_ = key;
    handsOver_ = handsOver;
    answered_ = answered;
    // Signalled after the members are set, because a directly connected handler may read them back
    // through the getters at once.
    if (moved) {
        Q_EMIT changed();
    }
}

// The map holds its own copies, so one read before the next show() keeps the earlier request's
// content while the new one comes in.
QVariantMap ToolDetailModel::view() const {
    return {{QStringLiteral("key"), key()},
            {QStringLiteral("handsOver"), handsOver_},
            {QStringLiteral("strength"), answered_ ? 0.38 : 1.0},
            {QStringLiteral("riskNote"), riskNote()},
            {QStringLiteral("pieces"), pieces()}};
}

QVariantList ToolDetailModel::pieces() const {
    QVariantList list;
    for (const auto& piece : pieces_) {
        QVariantList rows;
        for (const auto& row : piece.rows) {
            rows.append(QVariantMap{{QStringLiteral("first"), text(row.first)},
                                    {QStringLiteral("second"), text(row.second)},
                                    {QStringLiteral("third"), text(row.third.value_or(""))},
                                    {QStringLiteral("removed"), row.removed}});
        }
        QStringList chunks;
        for (const auto& chunk : piece.chunks) {
            // Spans count UTF-8 bytes, so they are applied to the std::string and not to a
            // QString, where "é" takes one unit instead of two bytes.
            chunks.append(QString::fromUtf8(piece.text.data() + chunk.start,
                                            static_cast<qsizetype>(chunk.length)));
        }
        list.append(QVariantMap{{QStringLiteral("type"), QString::fromLatin1(typeName(piece.type))},
                                {QStringLiteral("text"), text(piece.text)},
                                {QStringLiteral("lines"), piece.lines},
                                {QStringLiteral("maxHeight"), codeHeight(piece.lines)},
                                {QStringLiteral("monospaced"), piece.monospaced},
                                {QStringLiteral("prompt"), piece.prompt},
                                {QStringLiteral("chunks"), chunks},
                                {QStringLiteral("rows"), rows}});
    }
    return list;
}

}  // namespace brimlatch::requests
