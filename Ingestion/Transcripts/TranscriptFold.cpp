/*
 * Rebuilds lines from chunks and folds each into the snapshot. State carried between calls is
 * either the held start of an unfinished line or the flag that the current line is being skipped.
 * The chunks "ab\ncd" and "ef\n" fold "ab", then "cdef".
 */
#include "Ingestion/Transcripts/TranscriptFold.hpp"

#include "Shared/Text/Diagnostics.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch {

bool TranscriptFold::consume(std::string_view data, const EachLine& eachLine) {
    if (data.empty()) {
        return false;
    }
    bool changed = false;
    std::size_t start = 0;
    if (dropping_) {
        const std::size_t feed = data.find('\n');
        if (feed == std::string_view::npos) {
            return false;
        }
        dropping_ = false;
        start = feed + 1;
    } else if (!partialLine.empty()) {
        // Only the held bytes and the first line of the new data need joining.
        const std::size_t feed = data.find('\n');
        const std::size_t length = feed == std::string_view::npos ? data.size() : feed;
        // Checked before appending, so held bytes never outgrow the limit: 10 MiB held plus 7 MiB
        // more is dropped. If the line feed is already in this chunk, skipping ends at once.
        if (partialLine.size() + length > lineLimit) {
            dropLongLine();
            if (feed == std::string_view::npos) {
                return false;
            }
            dropping_ = false;
        } else if (feed == std::string_view::npos) {
            partialLine.append(data);
            return false;
        } else {
            partialLine.append(data.substr(0, feed));
            const std::string line = std::move(partialLine);
            partialLine.clear();
            changed = fold(line, eachLine);
        }
        start = feed + 1;
    }
    for (;;) {
        const std::size_t feed = data.find('\n', start);
        if (feed == std::string_view::npos) {
            break;
        }
        // fold stands left of `||` so that it runs for every line, even once `changed` is true.
        changed = fold(data.substr(start, feed - start), eachLine) || changed;
        start = feed + 1;
    }
    if (data.size() - start > lineLimit) {
        dropLongLine();
    } else {
        partialLine.assign(data.substr(start));
    }
    return changed;
}

void TranscriptFold::forgetPartialLine() {
    partialLine.clear();
    dropping_ = false;
}

void TranscriptFold::dropLongLine() {
    partialLine.clear();
    // Asks for the buffer's memory back, which may be up to 16 MiB.
    partialLine.shrink_to_fit();
    dropping_ = true;
    if (!reportedDrop_) {
        reportedDrop_ = true;
        diagnostic("transcript: dropping lines longer than 16 MiB");
    }
}

bool TranscriptFold::fold(std::string_view line, const EachLine& eachLine) {
    if (line.size() > lineLimit) {
        // This line's end is already known, so the skip flag is cleared again and the next line is
        // read normally.
        dropLongLine();
        dropping_ = false;
        return false;
    }
    if (!isValidUTF8(line)) {
        return false;
    }
    if (eachLine) {
        eachLine(line);
    }
    Reading reading;
    if (read) {
        reading = read(line);
    } else {
        if (turnClock) {
            reading.turnAt = turnClock(line);
        }
        if (parse) {
            reading.items = parse(line);
        }
    }
    // The turn time only moves forward; an older or equal stamp leaves it alone.
    if (reading.turnAt &&
        (!snapshot.lastTurnActivityAt || *snapshot.lastTurnActivityAt < *reading.turnAt)) {
        snapshot.lastTurnActivityAt = reading.turnAt;
    }
    for (const TranscriptItem& item : reading.items) {
        snapshot.apply(item);
    }
    return !reading.items.empty();
}

}  // namespace brimlatch
