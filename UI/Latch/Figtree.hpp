// The face of titles and figures. Its static weights are fetched at set-up
// time (each weight one face with every Latin letter) and ship in the
// bundle's Resources/Fonts/Figtree; a missing face, or one that answers to
// another family, falls back to the system face of the same weight.
#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace brimlatch::latch {

class Figtree {
  public:
    /// The family the face must answer to; any other is not used.
    static constexpr const char* familyName = "Figtree";
    /// The weights the static files cover (CSS scale).
    static constexpr int lightestWeight = 300;
    static constexpr int heaviestWeight = 900;

    /// Registers every font file of `folder` with the application. Returns
    /// "Figtree" when a file answers to exactly that family, else nothing.
    static std::optional<QString> load(const QString& folder);
    /// Drops what `load` registered (tests switch the face off with it).
    static void unload();
    /// The loaded family, registering the bundle's copy on first use.
    static std::optional<QString> family();
    /// The bundle's font folder next to the running program.
    static QString bundledFolder();

    /// The static weight that stands in for a wanted weight (100 … 900).
    static int nearestStaticWeight(int weight);

    /// Figtree at `pixelSize` and `weight`, or the system face of that weight
    /// when Figtree is not loaded. Tabular figures are laid out by the text
    /// item (a fixed digit cell): Qt's text stack has no OpenType feature
    /// switch here.
    static QFont font(int pixelSize, int weight);
};

}  // namespace brimlatch::latch
