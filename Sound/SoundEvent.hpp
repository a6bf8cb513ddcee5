// The kinds of sound the application plays for sessions: someone asks for
// permission, asks a question, finishes, fails, or a session starts.
#pragma once

#include <array>
#include <string_view>

namespace brimlatch {

enum class SoundEvent { permission, question, done, failed, start };

/// Every event, in declaration order.
inline constexpr std::array<SoundEvent, 5> allSoundEvents = {SoundEvent::permission,
                                                             SoundEvent::question, SoundEvent::done,
                                                             SoundEvent::failed, SoundEvent::start};

/// The stored text, equal to the case's name.
std::string_view rawValue(SoundEvent event);

}  // namespace brimlatch
