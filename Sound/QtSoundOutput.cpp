/*
 * Plays sound files through QSoundEffect on the default audio output and follows that output when
 * it changes. open() hands out shared effects but keeps only weak references, so callers decide
 * how long a sound lives. refreshDevices() runs at construction and again when the outputs change:
 * it updates the flag play() consults and moves living effects to the new default. Effects read
 * that flag through a reference, so none may be played after the output object is gone.
 */
#include "Sound/QtSoundOutput.hpp"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

class QtSoundOutput::Effect : public SoundOutput::Sound {
  public:
    Effect(QtSoundOutput& owner, const std::filesystem::path& file)
        : owner_(owner), effect_(QMediaDevices::defaultAudioOutput()) {
        // Loading runs on the library's own thread; play() before it ends
        // starts the sound once it is loaded.
        effect_.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    }

    void setVolume(double volume) override { effect_.setVolume(static_cast<float>(volume)); }
    void play() override {
        if (owner_.hasOutput()) {
            effect_.play();
        }
    }
    void stop() override { effect_.stop(); }
    bool isPlaying() const override { return effect_.isPlaying(); }

    void follow(const QAudioDevice& device) { effect_.setAudioDevice(device); }
    QSoundEffect& effect() { return effect_; }

  private:
    QtSoundOutput& owner_;
    QSoundEffect effect_;
};

QtSoundOutput::QtSoundOutput(QObject* parent) : QObject(parent), devices_(new QMediaDevices(this)) {
    connect(devices_, &QMediaDevices::audioOutputsChanged, this, &QtSoundOutput::refreshDevices);
    refreshDevices();
}

QtSoundOutput::~QtSoundOutput() = default;

void QtSoundOutput::refreshDevices() {
    hasOutput_ = !QMediaDevices::audioOutputs().isEmpty();
    if (!hasOutput_) {
        // Logged once per outage: the flag is cleared when a device is back, so the next loss is
        // reported again.
        if (!toldNoOutput_) {
            toldNoOutput_ = true;
            systemLog("sound: no audio output");
        }
        return;
    }
    toldNoOutput_ = false;
    auto device = QMediaDevices::defaultAudioOutput();
    // open() only appends, so entries whose sound has been released are dropped here.
    std::erase_if(effects_, [](const auto& effect) { return effect.expired(); });
    for (const auto& weak : effects_) {
        if (auto effect = weak.lock()) {
            effect->follow(device);
        }
    }
}

std::shared_ptr<SoundOutput::Sound> QtSoundOutput::open(const std::filesystem::path& file,
                                                        const WavInfo&) {
    auto effect = std::make_shared<Effect>(*this, file);
    effects_.push_back(effect);
    return effect;
}

}  // namespace brimlatch
