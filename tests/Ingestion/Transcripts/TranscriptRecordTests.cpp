#include "Ingestion/Transcripts/TranscriptRecord.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace {

using brimlatch::TranscriptRecord::object;

TEST(TranscriptRecord, ALineCutInsideAnEmojiKeepsItsRecord) {
    // What a JavaScript writer leaves when it cuts a string between the two
    // halves of a surrogate pair.
    auto record = object(R"({"type":"user","message":{"content":"done \ud83d"}})");
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["message"]["content"], "done \xEF\xBF\xBD");
}

TEST(TranscriptRecord, NestingPastTheLimitIsRefusedWithoutParsing) {
    auto nested = [](int depth) {
        return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    EXPECT_TRUE(object(nested(512)));
    EXPECT_FALSE(object(nested(513)));
    EXPECT_FALSE(object(nested(300000)));
}

}  // namespace
