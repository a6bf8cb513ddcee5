// Turns a sound request into audio: an attention event's sound, the button
// tap after an answer, and the Sounds page's previews of one choice or a whole
// pack. Opened sounds are kept and replayed; previews never pile up, and an
// event sound cuts a running preview short. Main actor only.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Sound/InterfaceSound.hpp"
#include "Sound/SoundCatalog.hpp"
#include "Sound/SoundChoice.hpp"
#include "Sound/SoundOutput.hpp"
#include "Sound/SoundPlaying.hpp"

namespace brimlatch {

class PrivacyGuard;
class SoundSettings;

/// Where the player finds files: our own sounds folder and the sound-theme
/// folders, in search order.
struct SoundPlaces {
    std::filesystem::path bundled = SoundCatalog::bundledFolder();
    std::vector<std::filesystem::path> system = SoundCatalog::systemFolders();
    /// Where theme sounds that need decoding are kept once decoded.
    std::filesystem::path decoded = defaultDecodedFolder();

    static std::filesystem::path defaultDecodedFolder();
};

class SoundPlayer : public SoundPlaying {
  public:
    static constexpr auto previewPause = std::chrono::milliseconds(250);

    using Places = SoundPlaces;

    /// `settings` must outlive the player.
    SoundPlayer(SoundSettings& settings, std::shared_ptr<SoundOutput> output, Places places = {});
    ~SoundPlayer() override;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    /// Consulted for the tap only; the coordinator decides privacy for events.
    std::shared_ptr<PrivacyGuard> privacy;

    /// The event's sound, unless sound is off or it is quiet now.
    void play(SoundEvent event) override;
    /// The current pack's tap, unless sound is off, it is quiet now or
    /// privacy mode is on.
    void play(InterfaceSound sound);
    /// `choice` as it sounds for `event`, whatever the switches say.
    void preview(const SoundChoice& choice, SoundEvent event);
    /// The pack's permission sound, then, after it and a short pause, its
    /// done sound, whatever the switches say.
    void preview(const SoundPack& pack);
    /// Plays `choice` at the set volume; applies no switch. A preview takes
    /// the place of the one before.
    void output(const SoundChoice& choice, bool ignoringSwitches);
    /// How long after starting `choice` the next preview sound starts.
    Duration previewGap(const SoundChoice& choice);
    /// The opened sound of `choice`, from the cache when it was opened before.
    std::shared_ptr<SoundOutput::Sound> resolve(const SoundChoice& choice);

  private:
    struct Opened {
        std::shared_ptr<SoundOutput::Sound> sound;
        double duration = 0;
    };
    const Opened* opened(const SoundChoice& choice);
    std::optional<Opened> open(const std::filesystem::path& file);
    /// Decodes a theme sound off the main thread; once done, plays `choice`
    /// unless something else was played since it was asked for.
    void decode(const std::string& name, const std::filesystem::path& file,
                const SoundChoice& choice, bool ignoringSwitches);

    SoundSettings& settings_;
    std::shared_ptr<SoundOutput> output_;
    Places places_;
    /// Keyed "builtin:<name>" or "system:<name>"; entries are never removed.
    std::map<std::string, Opened> cache_;
    TimerHandle previewTask_;
    std::shared_ptr<SoundOutput::Sound> previewing_;
    /// Decoded theme sounds by name, and the names being decoded now.
    std::map<std::string, std::filesystem::path> decoded_;
    std::set<std::string> decoding_;
    /// Counts output() calls, so that a late decode knows it is still wanted.
    unsigned long long outputs_ = 0;
    /// Whether the request now in output() is a preview.
    bool outputIsPreview_ = false;
    WeakSelf<SoundPlayer> self_{this};
};

}  // namespace brimlatch
