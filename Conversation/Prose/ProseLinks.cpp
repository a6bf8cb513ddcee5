/*
 * Adds links to styled text in two passes: first to a code run that is, whitespace aside, exactly
 * one path, then to paths in the text of the runs joined together. inlineText renders the markdown
 * first and hands the result to linkingPaths, so links made by markdown are already in place and
 * are left alone. Both passes work with the byte offsets that PathLinks::find gives for the text
 * it was handed.
 */
#include "Conversation/Prose/ProseLinks.hpp"

#include <vector>

#include "Core/Text/Unicode.hpp"

namespace brimlatch::ProseLinks {

StyledText linkingPaths(const StyledText& styled, const std::string& folder,
                        const MessageLink::KindTest& kind) {
    StyledText first = styled;
    // A code span's words are runs of their own: a word that is one whole
    // path links; a path glued to other characters does not.
    for (StyledText::Run& run : first.runs) {
        if (run.link || !(run.intents & StyledText::code))
            continue;
        auto links = PathLinks::find(run.text, folder, kind);
        if (links.empty())
            continue;
        std::string_view found =
            std::string_view(run.text).substr(links[0].begin, links[0].end - links[0].begin);
        if (found == unicode::trimmedWhitespaceAndNewlines(run.text))
            run.link = links[0].url;
    }

    // The runs are joined so that a path broken by a change of style can be found whole; starts[i]
    // is the byte offset of run i in the joined text.
    std::string plain;
    std::vector<std::size_t> starts;
    for (const StyledText::Run& run : first.runs) {
        starts.push_back(plain.size());
        plain += run.text;
    }
    std::vector<PathLinks::Link> accepted;
    for (const PathLinks::Link& link : PathLinks::find(plain, folder, kind)) {
        bool free = true;
        for (std::size_t i = 0; i < first.runs.size() && free; ++i) {
            std::size_t begin = starts[i];
            std::size_t end = begin + first.runs[i].text.size();
            bool covers = begin < link.end && link.begin < end;
            if (covers && (first.runs[i].link || (first.runs[i].intents & StyledText::code)))
                free = false;
        }
        if (free)
            accepted.push_back(link);
    }
    if (accepted.empty())
        return first;

    StyledText result;
    for (std::size_t i = 0; i < first.runs.size(); ++i) {
        const StyledText::Run& run = first.runs[i];
        std::size_t at = starts[i];
        const std::size_t end = at + run.text.size();
        // Relies on the links being in text order, since at only moves forward. With runs "see
        // src/" and "a.cpp now" and a link at 4..13, the first run gives "see " and a linked
        // "src/", the second a linked "a.cpp" and " now", and both keep their own intents.
        for (const PathLinks::Link& link : accepted) {
            if (link.end <= at || link.begin >= end)
                continue;
            if (link.begin > at)
                result.append(plain.substr(at, link.begin - at), run.intents, run.link);
            std::size_t stop = std::min(end, link.end);
            std::size_t from = std::max(at, link.begin);
            result.append(plain.substr(from, stop - from), run.intents, link.url);
            at = stop;
        }
        if (at < end)
            result.append(plain.substr(at, end - at), run.intents, run.link);
    }
    return result;
}

StyledText inlineText(std::string_view text, const std::optional<std::string>& folder,
                      const MessageLink::KindTest& kind) {
    StyledText styled = PlanMarkdown::inlineStyled(text);
    if (!folder || folder->empty())
        return styled;
    return linkingPaths(styled, *folder, kind);
}

}  // namespace brimlatch::ProseLinks
