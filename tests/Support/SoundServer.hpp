// A private PulseAudio server with one null sink, for tests that check what
// the application really plays: its socket lives in a temporary folder, it
// sees no other client, and what reaches the sink can be recorded from the
// sink's monitor. Stopped when dropped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {

class SoundServer {
  public:
    static constexpr int recordingRate = 16000;

    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    /// False when the server could not be started (not installed, say).
    bool isRunning() const { return pid_ > 0; }
    /// The value of PULSE_SERVER that reaches it.
    std::string address() const;
    /// `pactl list sink-inputs`: the streams playing now.
    std::string sinkInputs() const;

    /// Records the sink's monitor, as mono 16-bit samples at recordingRate,
    /// from construction until finish(). Constructed once samples flow.
    class Recording {
      public:
        explicit Recording(const SoundServer& server);
        ~Recording();
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;
        std::vector<std::int16_t> finish();

      private:
        std::filesystem::path file_;
        pid_t pid_ = -1;
    };

  private:
    TempFolder folder_;
    pid_t pid_ = -1;
};

/// Where sound starts in `samples` after at least `silence` of quiet: the
/// starts of the bursts, in seconds from the beginning.
std::vector<double> burstStarts(const std::vector<std::int16_t>& samples,
                                std::chrono::milliseconds silence = std::chrono::milliseconds(100));

}  // namespace brimlatch::testing
