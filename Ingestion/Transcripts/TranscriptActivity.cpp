/*
 * Decides whether a transcript line marks turn activity and, if so, when it happened; separately,
 * reads the end of a transcript file. The functions taking a line skim it into a small record and
 * pass that to their record counterparts, which check the type against a fixed set before parsing
 * the timestamp. A line that cannot be read, has another type or lacks a timestamp gives no date.
 */
#include "Ingestion/Transcripts/TranscriptActivity.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Core/Coding/PayloadValue.hpp"
#include "Core/Text/InternetDate.hpp"
#include "Ingestion/Transcripts/TranscriptRecord.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::TranscriptActivity {

using nlohmann::json;

const std::set<std::string, std::less<>>& claudeTurnTypes() {
    static const std::set<std::string, std::less<>> types{"user", "assistant"};
    return types;
}

const std::set<std::string, std::less<>>& codexTurnEvents() {
    static const std::set<std::string, std::less<>> events{"task_started", "task_complete",
                                                           "turn_aborted", "user_message"};
    return events;
}

std::optional<Date> timestamp(const json& line) {
    if (const std::string* stamp = payload::text(line, "timestamp")) {
        return InternetDate::parse(*stamp);
    }
    return std::nullopt;
}

std::optional<Date> claudeTurnEventDate(std::string_view line) {
    // Every line is read for its clock: build only the two members it needs.
    static constexpr RecordSkim::Shape::Member read[] = {{"type"}, {"timestamp"}};
    std::optional<json> record = TranscriptRecord::object(line, RecordSkim::Shape{read});
    return record ? claudeRecordTurnEventDate(*record) : std::nullopt;
}

std::optional<Date> claudeRecordTurnEventDate(const json& record) {
    const std::string* type = payload::text(record, "type");
    if (!type || !claudeTurnTypes().contains(*type)) {
        return std::nullopt;
    }
    return timestamp(record);
}

// The shape must name every member codexRecordTurnEventDate looks at, including the nested payload
// type; a new check there needs its member added here.
std::optional<Date> codexTurnEventDate(std::string_view line) {
    static constexpr RecordSkim::Shape::Member bodyRead[] = {{"type"}};
    static constexpr RecordSkim::Shape bodyShape{bodyRead};
    static constexpr RecordSkim::Shape::Member read[] = {
        {"payload", &bodyShape}, {"type"}, {"timestamp"}};
    std::optional<json> record = TranscriptRecord::object(line, RecordSkim::Shape{read});
    return record ? codexRecordTurnEventDate(*record) : std::nullopt;
}

std::optional<Date> codexRecordTurnEventDate(const json& record) {
    const json* payloadMember = payload::member(record, "payload");
    // The type comes from the payload when that is an object, otherwise from the record itself.
    // The time is taken from the outer record in both cases.
    const json& body = payloadMember && payloadMember->is_object() ? *payloadMember : record;
    const std::string* type = payload::text(body, "type");
    if (!type || !codexTurnEvents().contains(*type)) {
        return std::nullopt;
    }
    return timestamp(record);
}

std::optional<std::string> tail(const std::string& ofFileAt, std::int64_t bytes) {
    const int fd = ::open(ofFileAt.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    // Opening also succeeds on a directory, so anything but a regular file is refused here, with
    // the descriptor closed first.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const std::int64_t length = status.st_size;
    // A 1000-byte file with `bytes` at 300 starts at 700; a file of 300 bytes or less starts at 0.
    // A negative `bytes` counts as 0.
    const std::int64_t start = length > bytes ? length - std::max<std::int64_t>(bytes, 0) : 0;
    std::string data;
    data.reserve(static_cast<std::size_t>(length - start));
    char buffer[65536];
    auto offset = static_cast<off_t>(start);
    // An interrupted read is retried at the same offset. End of file or another error ends the
    // loop, and what was read so far is kept.
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(got));
        offset += got;
        if (offset >= length) {
            break;
        }
    }
    ::close(fd);
    if (data.empty()) {
        return std::nullopt;
    }
    std::string text = repairingUTF8(data);
    // A start inside the file may cut a line, or even a character, so everything through the first
    // line feed goes. From offset 0 the first line is whole and stays.
    if (start > 0) {
        if (const std::size_t feed = text.find('\n'); feed != std::string::npos) {
            text.erase(0, feed + 1);
        }
    }
    return text;
}

}  // namespace brimlatch::TranscriptActivity
