/*
 * Gives each sound event its text, which also ends the file names of the packs other than classic.
 */
#include "Sound/SoundEvent.hpp"

namespace brimlatch {

std::string_view rawValue(SoundEvent event) {
    switch (event) {
        case SoundEvent::permission:
            return "permission";
        case SoundEvent::question:
            return "question";
        case SoundEvent::done:
            return "done";
        case SoundEvent::failed:
            return "failed";
        case SoundEvent::start:
            return "start";
    }
    // Reached only by a value outside the enumeration.
    return "done";
}

}  // namespace brimlatch
