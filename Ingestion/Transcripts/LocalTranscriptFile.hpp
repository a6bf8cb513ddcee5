// A transcript on this machine, read by offset through one open descriptor.
#pragma once

#include "Ingestion/Transcripts/TranscriptFileAccess.hpp"

namespace brimlatch {

class LocalTranscriptFile : public TranscriptFileAccess {
  public:
    /// Created closed.
    explicit LocalTranscriptFile(std::string url);
    ~LocalTranscriptFile() override;
    LocalTranscriptFile(const LocalTranscriptFile&) = delete;
    LocalTranscriptFile& operator=(const LocalTranscriptFile&) = delete;

    const std::string& path() const override { return url_; }
    std::optional<TranscriptFileStat> open() override;
    TranscriptFileState current() override;
    std::optional<std::string> read(std::uint64_t offset, std::int64_t count) override;
    void close() override;
    bool isPolled() const override { return false; }

  private:
    std::string url_;
    int fd_ = -1;
};

}  // namespace brimlatch
