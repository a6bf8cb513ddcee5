// Markdown as agents write it: a plan cut into a flat list of blocks for the
// plan review card, and short card texts read with inline styling only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brimlatch {

struct PlanListMarker {
    /// The item's number exactly as written.
    struct Ordered {
        std::string number;
        friend bool operator==(const Ordered&, const Ordered&) = default;
    };
    struct Bullet {
        friend bool operator==(const Bullet&, const Bullet&) = default;
    };
    std::variant<Ordered, Bullet> value;

    static PlanListMarker ordered(std::string number) {
        return PlanListMarker{Ordered{std::move(number)}};
    }
    static PlanListMarker bullet() { return PlanListMarker{Bullet{}}; }
    friend bool operator==(const PlanListMarker&, const PlanListMarker&) = default;
};

struct PlanBlock {
    struct Heading {
        std::int64_t level;  // 1 to 6
        std::string text;
        friend bool operator==(const Heading&, const Heading&) = default;
    };
    struct ListItem {
        PlanListMarker marker;
        std::string text;
        friend bool operator==(const ListItem&, const ListItem&) = default;
    };
    /// Consecutive ordinary lines, each as written (indentation included).
    struct Paragraph {
        std::vector<std::string> lines;
        friend bool operator==(const Paragraph&, const Paragraph&) = default;
    };
    /// The lines between two code fences, each as written.
    struct Code {
        std::vector<std::string> lines;
        friend bool operator==(const Code&, const Code&) = default;
    };
    std::variant<Heading, ListItem, Paragraph, Code> value;

    static PlanBlock heading(std::int64_t level, std::string text) {
        return PlanBlock{Heading{level, std::move(text)}};
    }
    static PlanBlock listItem(PlanListMarker marker, std::string text) {
        return PlanBlock{ListItem{std::move(marker), std::move(text)}};
    }
    static PlanBlock paragraph(std::vector<std::string> lines) {
        return PlanBlock{Paragraph{std::move(lines)}};
    }
    static PlanBlock code(std::vector<std::string> lines) {
        return PlanBlock{Code{std::move(lines)}};
    }
    friend bool operator==(const PlanBlock&, const PlanBlock&) = default;
};

/// Text with inline styling: runs in order, each with its presentation
/// intents and an optional link target. Adjacent runs differ in attributes.
struct StyledText {
    enum Intent : unsigned {
        emphasized = 1u << 0,
        stronglyEmphasized = 1u << 1,
        code = 1u << 2,
        strikethrough = 1u << 3,
    };
    struct Run {
        std::string text;
        unsigned intents = 0;
        std::optional<std::string> link;
        friend bool operator==(const Run&, const Run&) = default;
    };
    std::vector<Run> runs;

    friend bool operator==(const StyledText&, const StyledText&) = default;

    static StyledText plain(std::string text);
    /// Appends a piece, merging it into the last run when the attributes match.
    void append(std::string_view text, unsigned intents, const std::optional<std::string>& link);
    std::string plainText() const;
};

namespace PlanMarkdown {

/// The plan's blocks in document order.
std::vector<PlanBlock> blocks(std::string_view text);

/// One piece of text with inline styling only (emphasis, strong emphasis,
/// code spans, strikethrough, links); block syntax stays literal and every
/// space and line break is kept. Never fails: input the reader rejects comes
/// back as plain text.
StyledText inlineStyled(std::string_view text);

/// Wraps the target of a link whose target is a path with spaces in angle
/// brackets, outside code spans, so the reader accepts it.
std::string bracketingSpacedPaths(std::string_view text);

}  // namespace PlanMarkdown
}  // namespace brimlatch
