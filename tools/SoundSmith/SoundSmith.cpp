// Writes the application's sound files: every pack's event and tap sounds,
// synthesized here from first principles (no recorded samples), into the
// folder given as the only argument. Each pack has its own voice; every file
// lasts 0.1 to 1.2 s and peaks at or below -1 dBFS. Deterministic: the same
// program writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

using Samples = std::vector<double>;

struct Format {
    int rate = 44100;
    bool unsigned8 = false;
};

/// A small linear congruential generator, so that noise is the same on every run.
class Noise {
  public:
    double next() {
        // Unsigned arithmetic wraps at 64 bits, which serves as the generator's modulus.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits are kept because a double holds that many exactly. The result is at
        // least -1 and less than 1.
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53) * 2 - 1;
    }

  private:
    std::uint64_t state_ = 0x5eed5eed5eedULL;
};

double frequency(double midiNote) {
    // Note 69 is 440 Hz and 12 semitones double it, so note 81 gives 880 Hz.
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12);
}

/// Adds `voice` (rendered at the sample rate) into `mix` at `startSeconds`.
void place(Samples& mix, const Samples& voice, double startSeconds, int rate) {
    auto start = static_cast<std::size_t>(startSeconds * rate);
    // The mix only ever grows, and new room is filled with silence, so notes may overlap or leave
    // gaps in any order.
    if (mix.size() < start + voice.size()) {
        mix.resize(start + voice.size(), 0);
    }
    for (std::size_t i = 0; i < voice.size(); ++i) {
        mix[start + i] += voice[i];
    }
}

/// A sum of decaying partials: (ratio to the fundamental, level, decay time in s).
struct Partial {
    double ratio;
    double level;
    double decay;
};

Samples partials(double f, const std::vector<Partial>& list, double seconds, int rate,
                 double attack = 0.002) {
    Samples out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // The short rise from zero avoids a click at the start; attack is in seconds and must be
        // above zero.
        double rise = std::min(1.0, t / attack);
        double value = 0;
        for (const auto& p : list) {
            // A partial at or above half the sample rate would fold back as a false lower tone, so
            // it is left out: at 44100 Hz, ratio 9.2 on 3000 Hz is 27600 Hz, above the limit of
            // 22050.
            if (f * p.ratio < rate / 2.0) {
                value += p.level * std::exp(-t / p.decay) * std::sin(2 * pi * f * p.ratio * t);
            }
        }
        out[i] = rise * value;
    }
    return out;
}

Samples marimbaNote(double f, double seconds, int rate, Noise& noise) {
    auto out = partials(f, {{1, 1, 0.28}, {3.93, 0.35, 0.06}, {9.2, 0.12, 0.02}}, seconds, rate);
    // The mallet's soft thud.
    for (std::size_t i = 0; i < out.size() && i < static_cast<std::size_t>(0.004 * rate); ++i) {
        out[i] += 0.15 * noise.next() * (1 - static_cast<double>(i) / (0.004 * rate));
    }
    return out;
}

/// A plucked tine: a Karplus-Strong string, its brightness lowered by averaging.
Samples kalimbaNote(double f, double seconds, int rate, Noise& noise) {
    // One trip round the line is about one cycle of the tone: 84 samples for note 72 at 44100 Hz.
    // f must not exceed rate, or the period would be zero and the remainders below undefined.
    auto period = static_cast<std::size_t>(rate / f);
    Samples line(period);
    for (auto& sample : line) {
        sample = noise.next();
    }
    Samples out(static_cast<std::size_t>(seconds * rate));
    std::size_t at = 0;
    for (auto& sample : out) {
        double current = line[at];
        double following = line[(at + 1) % period];
        // Averaging neighbours wears down the high frequencies on each pass, and the factor 0.996
        // makes the rest die away too.
        line[at] = 0.996 * 0.5 * (current + following);
        sample = current;
        at = (at + 1) % period;
    }
    // Add the tine's clean fundamental that the body resonates with.
    auto body = partials(f, {{1, 0.6, 0.35}}, seconds, rate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = 0.5 * out[i] + body[i];
    }
    return out;
}

Samples bellNote(double f, double seconds, int rate) {
    return partials(f,
                    {{0.56, 0.5, 0.6},
                     {0.92, 0.6, 0.45},
                     {1.19, 0.9, 0.5},
                     {1.71, 0.5, 0.3},
                     {2.0, 0.6, 0.25},
                     {2.74, 0.35, 0.18},
                     {3.0, 0.3, 0.14},
                     {3.76, 0.2, 0.1}},
                    seconds, rate, 0.001);
}

Samples woodKnock(double f, double seconds, int rate, Noise& noise) {
    auto out =
        partials(f, {{1, 1, 0.035}, {2.3, 0.5, 0.02}, {4.1, 0.25, 0.01}}, seconds, rate, 0.0005);
    for (std::size_t i = 0; i < out.size() && i < static_cast<std::size_t>(0.006 * rate); ++i) {
        // The burst has a time constant of 1.5 ms, so at the 6 ms cut it is down to about 2% and
        // stops without a step.
        out[i] += 0.4 * noise.next() * std::exp(-static_cast<double>(i) / (0.0015 * rate));
    }
    return out;
}

Samples glassPing(double f, double seconds, int rate) {
    return partials(f, {{1, 1, 0.3}, {2.76, 0.3, 0.12}, {5.4, 0.12, 0.05}}, seconds, rate, 0.001);
}

/// A felt-covered low sine with a slow rise and a gentle fall.
Samples softTone(double f, double seconds, int rate) {
    Samples out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // The fall runs from the very start, so at the end of the 40 ms rise the envelope is about
        // 0.85 rather than 1.
        double envelope = std::min(1.0, t / 0.04) * std::exp(-t / 0.25);
        out[i] = envelope * (std::sin(2 * pi * f * t) + 0.1 * std::sin(4 * pi * f * t));
    }
    return out;
}

Samples squareTone(double f, double seconds, int rate) {
    Samples out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double phase = std::fmod(t * f, 1.0);
        // Full level from the first sample, with a ramp down only in the last 10 ms.
        double envelope = std::min(1.0, (seconds - t) / 0.01);
        out[i] = (phase < 0.5 ? 1.0 : -1.0) * envelope;
    }
    return out;
}

Samples plainTone(double f, double seconds, int rate) {
    Samples out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // The smallest of the three wins: a 5 ms rise, a level middle and a 30 ms fall that ends
        // close to zero.
        double envelope = std::min({1.0, t / 0.005, (seconds - t) / 0.03});
        out[i] = envelope * std::sin(2 * pi * f * t);
    }
    return out;
}

/// A figure: notes (as MIDI numbers) with their start times and lengths.
struct Note {
    double midi;
    double at;
    double length;
};

using Voice = std::function<Samples(double f, double seconds, int rate)>;

Samples figure(const std::vector<Note>& notes, const Voice& voice, int rate) {
    Samples mix;
    for (const auto& note : notes) {
        place(mix, voice(frequency(note.midi), note.length, rate), note.at, rate);
    }
    return mix;
}

/// The figures shared by the melodic packs, transposed by `base`.
std::vector<Note> eventFigure(const std::string& event, double base, double length) {
    // Offsets are in semitones above base. For marimba, with base 67, this gives notes 74 and 79,
    // the second 0.13 s after the first; as notes last longer than the gaps between them, they
    // ring into each other.
    if (event == "permission") {
        return {{base + 7, 0, length}, {base + 12, 0.13, length}};
    }
    if (event == "question") {
        return {{base + 4, 0, length}, {base + 7, 0.11, length}, {base + 14, 0.22, length}};
    }
    if (event == "done") {
        return {{base + 12, 0, length}, {base + 7, 0.12, length}, {base, 0.24, length * 1.2}};
    }
    if (event == "failed") {
        return {{base + 3, 0, length}, {base - 2, 0.16, length * 1.2}};
    }
    if (event == "start") {
        return {{base, 0, length * 0.8}, {base + 7, 0.08, length}};
    }
    return {{base + 19, 0, 0.1}};  // tap
}

void fadeOut(Samples& samples, int rate) {
    // The fade takes 20 ms, or the whole sound if that is shorter; an empty one is left alone.
    auto tail = std::min<std::size_t>(samples.size(), static_cast<std::size_t>(0.02 * rate));
    for (std::size_t i = 0; i < tail; ++i) {
        // Counting from the end, the last sample is multiplied by zero and the factor rises
        // towards the start of the tail.
        samples[samples.size() - 1 - i] *= static_cast<double>(i) / tail;
    }
}

void normalise(Samples& samples, double peakDecibels) {
    double peak = 0;
    for (double s : samples) {
        peak = std::max(peak, std::fabs(s));
    }
    // Decibels become a linear peak, about 0.71 for -3 and 0.2 for -14. Pure silence has no peak
    // to divide by and gets a gain of 0.
    double gain = peak > 0 ? std::pow(10.0, peakDecibels / 20) / peak : 0;
    for (auto& s : samples) {
        s *= gain;
    }
}

void put16(std::ofstream& out, std::uint16_t value) {
    // The low byte goes first, as WAV requires, whatever the byte order of the machine; put32
    // builds on this with the low half first.
    char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.write(bytes, 2);
}

void put32(std::ofstream& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

bool writeWave(const std::string& path, const Samples& samples, const Format& format) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    int bytes = format.unsigned8 ? 1 : 2;
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * bytes);
    out.write("RIFF", 4);
    // The RIFF size counts everything after its own field: the 44-byte header less its first 8
    // bytes, plus the samples.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    // The format chunk says PCM, then one channel. The byte rate and block size that follow hold
    // for mono only, 88200 bytes a second for 16-bit samples at 44100 Hz.
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(format.rate));
    put32(out, static_cast<std::uint32_t>(format.rate * bytes));
    put16(out, static_cast<std::uint16_t>(bytes));
    put16(out, static_cast<std::uint16_t>(bytes * 8));
    out.write("data", 4);
    put32(out, dataBytes);
    for (double s : samples) {
        // A value outside this range would wrap in the casts below and be heard as a loud crack.
        double clamped = std::clamp(s, -1.0, 1.0);
        // WAV keeps 8-bit samples unsigned with silence at 128, so -1, 0 and 1 become 1, 128 and
        // 255. The 16-bit samples are signed, and the outer cast only passes their bits to put16.
        if (format.unsigned8) {
            char byte =
                static_cast<char>(static_cast<std::uint8_t>(std::lround(128 + clamped * 127)));
            out.write(&byte, 1);
        } else {
            put16(out, static_cast<std::uint16_t>(
                           static_cast<std::int16_t>(std::lround(clamped * 32767))));
        }
    }
    // Stream errors stick, so one test here covers a failed open as well as a write that failed on
    // the way.
    return static_cast<bool>(out);
}

struct PackVoice {
    std::string id;
    Format format;
    double base;        // MIDI note of the figures' root
    double noteLength;  // seconds
    double peak;        // dBFS
    // Null for the "show" pack, which main renders in a branch of its own; calling an empty
    // function would throw.
    Voice voice;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: SoundSmith <output folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    // One generator runs through all packs, captured by reference. Reordering packs or events, or
    // changing a length, therefore alters the noise in the files that come later.
    Noise noise;
    std::vector<PackVoice> packs = {
        {"marimba",
         {},
         67,
         0.45,
         -3,
         [&noise](double f, double s, int r) { return marimbaNote(f, s, r, noise); }},
        {"kalimba",
         {},
         72,
         0.5,
         -3,
         [&noise](double f, double s, int r) { return kalimbaNote(f, s, r, noise); }},
        {"chimes", {}, 79, 0.7, -4, bellNote},
        {"show", {}, 76, 0.4, -3, nullptr},
        {"soft", {}, 55, 0.5, -14, softTone},
        {"pixel", {22050, true}, 72, 0.09, -3, squareTone},
    };
    const std::vector<std::string> events = {"permission", "question", "done",
                                             "failed",     "start",    "tap"};
    bool ok = true;
    for (const auto& pack : packs) {
        for (const auto& event : events) {
            Samples samples;
            int rate = pack.format.rate;
            if (pack.id == "show") {
                // Wood for the knocks, glass for what rings out.
                auto notes = eventFigure(event, pack.base, pack.noteLength);
                for (std::size_t i = 0; i < notes.size(); ++i) {
                    // The closing note rings as glass an octave up, and those before it are knocks
                    // two octaves down. A tap has a single note, which would count as the last, so
                    // it is excluded and stays a knock.
                    bool last = i + 1 == notes.size() && event != "tap";
                    auto sound = last ? glassPing(frequency(notes[i].midi + 12), 0.5, rate)
                                      : woodKnock(frequency(notes[i].midi - 24), 0.12, rate, noise);
                    place(samples, sound, notes[i].at, rate);
                }
            } else if (event == "tap") {
                samples = pack.voice(frequency(pack.base + 19), 0.1, rate);
            } else {
                samples = figure(eventFigure(event, pack.base, pack.noteLength), pack.voice, rate);
            }
            // The minimum keeps resize from padding shorter sounds. The order matters: the fade
            // must follow the cut to smooth its edge, and the level is set last so that the peak
            // is that of the finished sound.
            samples.resize(
                std::min<std::size_t>(samples.size(), static_cast<std::size_t>(1.1 * rate)));
            fadeOut(samples, rate);
            normalise(samples, pack.peak);
            // Unlike &&, &= still runs the call after a failure, so the remaining files are
            // written and the error is reported once at the end.
            ok &= writeWave(folder + "/" + pack.id + "-" + event + ".wav", samples, pack.format);
        }
    }
    // The classic set: plain tones, shared between events.
    Format plain;
    auto ask = figure({{76, 0, 0.18}, {81, 0.16, 0.22}}, plainTone, plain.rate);
    auto done = figure({{84, 0, 0.16}, {79, 0.14, 0.16}, {72, 0.28, 0.3}}, plainTone, plain.rate);
    auto tap = plainTone(frequency(93), 0.1, plain.rate);
    // These need no fadeOut(), since plainTone already ramps down at the end of each note.
    for (auto* sound : {&ask, &done, &tap}) {
        normalise(*sound, -4);
    }
    ok &= writeWave(folder + "/ask.wav", ask, plain);
    ok &= writeWave(folder + "/done.wav", done, plain);
    ok &= writeWave(folder + "/tap.wav", tap, plain);
    if (!ok) {
        std::fprintf(stderr, "SoundSmith: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
