// A sound pack: a named family of our sound files, one per attention event
// and a button tap. The set of packs is fixed; `classic` names its files
// bare and has no sound for a new session.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Sound/SoundEvent.hpp"

namespace brimlatch {

struct SoundPack {
    std::string id;
    std::string title;
    std::string summary;

    bool operator==(const SoundPack&) const = default;

    /// Every pack, in the order they are offered and matched.
    static const std::vector<SoundPack>& all();
    static const SoundPack& marimba();
    static const SoundPack& classic();
    /// The pack of `id`, else nothing.
    static std::optional<SoundPack> withID(const std::string& id);

    /// The file name (no extension) of this pack's sound for `event`; the
    /// classic pack has none for `start`.
    std::optional<std::string> resource(SoundEvent event) const;
    /// The file name of this pack's button tap.
    std::string tapResource() const;
};

}  // namespace brimlatch
