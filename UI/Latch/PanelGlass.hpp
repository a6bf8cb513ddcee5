// Whether the open panel draws on black or on glass, and how dark the glass
// is tinted. Behind-window blur does not exist here: chosen glass resolves to
// the translucent "blur" form, never to liquid glass, and Reduce
// Transparency turns it solid.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include <optional>
#include <string_view>

namespace brimlatch::latch {

class PanelGlass : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    enum class Kind { Liquid, Blur };
    enum class MaterialStyle { Solid, Glass };
    enum class Ground { List, Page };
    Q_ENUM(Ground)

    static constexpr const char* materialKey = "panelMaterial";
    static constexpr const char* solidityKey = "panelGlassSolidity";

    /// "glass" exactly is glass; anything else ("Glass" too) is solid.
    static MaterialStyle parseMaterial(std::string_view raw);
    /// The glass in force: none (solid) unless glass is chosen and Reduce
    /// Transparency is off.
    static std::optional<Kind> resolve(MaterialStyle material, bool reduceTransparency);
    /// 0 … 1; below 0 and not-a-number read as 0.
    static double clampSolidity(double solidity);
    /// The opacity of the black laid over the glass.
    static double tint(Ground ground, Kind kind, double solidity);
    /// Whether settings offer the solidity control: only for liquid glass.
    static bool isOffered(MaterialStyle material, bool reduceTransparency,
                          std::optional<Kind> kind);
    /// "", "blur" or "liquid", as the environment carries it.
    static QString rawValue(std::optional<Kind> kind);
    static std::optional<Kind> kindFrom(const QString& raw);
    /// What stands in for the missing behind-window blur under the tint: a
    /// dark veil, so the panel reads over any desktop.
    static QColor glassVeil();

    Q_INVOKABLE double tintFor(brimlatch::latch::PanelGlass::Ground ground, const QString& kind,
                               double solidity) const;
    Q_INVOKABLE QColor veil() const { return glassVeil(); }
};

}  // namespace brimlatch::latch
