// The sound player's output on Qt Multimedia: one sound effect per file,
// played on the default audio output. Without any output device (no sound
// server) it says so once in the system log and plays nothing, until the
// devices change. Main actor only; it never waits for the audio device.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

#include "Sound/SoundOutput.hpp"

class QMediaDevices;
class QSoundEffect;

namespace brimlatch {

class QtSoundOutput : public QObject, public SoundOutput {
    Q_OBJECT

  public:
    explicit QtSoundOutput(QObject* parent = nullptr);
    ~QtSoundOutput() override;

    std::shared_ptr<Sound> open(const std::filesystem::path& file, const WavInfo& info) override;

    /// Whether an output device exists now.
    bool hasOutput() const { return hasOutput_; }

  private:
    class Effect;
    void refreshDevices();

    QMediaDevices* devices_ = nullptr;
    bool hasOutput_ = false;
    bool toldNoOutput_ = false;
    std::vector<std::weak_ptr<Effect>> effects_;
};

}  // namespace brimlatch
