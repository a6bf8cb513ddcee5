// Where the sound player's sounds come out: the audio library in the
// application, a recording stand-in in tests. Main actor only.
#pragma once

#include <filesystem>
#include <memory>

namespace brimlatch {

struct WavInfo;

class SoundOutput {
  public:
    /// One opened sound file, ready to play again and again.
    class Sound {
      public:
        virtual ~Sound() = default;
        /// 0...1.
        virtual void setVolume(double volume) = 0;
        /// Starts from the beginning; never waits for the audio device.
        virtual void play() = 0;
        virtual void stop() = 0;
        virtual bool isPlaying() const = 0;
    };

    virtual ~SoundOutput() = default;
    /// The sound of a WAVE file whose header `info` was read and accepted;
    /// nothing when the output cannot open it.
    virtual std::shared_ptr<Sound> open(const std::filesystem::path& file, const WavInfo& info) = 0;
};

}  // namespace brimlatch
