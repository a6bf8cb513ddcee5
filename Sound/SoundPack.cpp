/*
 * Holds the fixed table of sound packs and derives file names from a pack's id and the event. The
 * table is built on first use and never freed, so references to its entries stay valid.
 */
#include "Sound/SoundPack.hpp"

namespace brimlatch {

const std::vector<SoundPack>& SoundPack::all() {
    static const auto* packs = new std::vector<SoundPack>{
        {"marimba", "Marimba", "Warm wood, recorded"},
        {"kalimba", "Kalimba", "Plucked tines"},
        {"chimes", "Chimes", "Hand chimes and bells, recorded"},
        {"show", "Show", "The wood and glass of the first-launch show"},
        {"soft", "Soft", "Felt tones and air, the quietest"},
        {"pixel", "Pixel", "8-bit, the companions' voice"},
        {"classic", "Classic", "The original set"},
    };
    return *packs;
}

// Found by position: marimba must stay first in the table and classic last.
const SoundPack& SoundPack::marimba() {
    return all().front();
}

const SoundPack& SoundPack::classic() {
    return all().back();
}

std::optional<SoundPack> SoundPack::withID(const std::string& id) {
    for (const auto& pack : all()) {
        if (pack.id == id) {
            return pack;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SoundPack::resource(SoundEvent event) const {
    if (*this == classic()) {
        switch (event) {
            case SoundEvent::start:
                return std::nullopt;
            case SoundEvent::done:
                return "done";
            // Permission, question and failed share one file in the classic set, where marimba has
            // "marimba-permission", "marimba-question" and "marimba-failed".
            default:
                return "ask";
        }
    }
    return id + "-" + std::string(rawValue(event));
}

std::string SoundPack::tapResource() const {
    return *this == classic() ? "tap" : id + "-tap";
}

}  // namespace brimlatch
