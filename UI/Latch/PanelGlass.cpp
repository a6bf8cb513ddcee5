/*
 * Decides whether the panel is glass and how much black lies over it. resolve picks the kind,
 * rawValue and kindFrom carry it as a string and back, and tintFor decodes that string for QML
 * before asking tint. An empty optional stands for solid, and no state is kept.
 */
#include "UI/Latch/PanelGlass.hpp"

#include <cmath>

namespace brimlatch::latch {

PanelGlass::MaterialStyle PanelGlass::parseMaterial(std::string_view raw) {
    return raw == "glass" ? MaterialStyle::Glass : MaterialStyle::Solid;
}

std::optional<PanelGlass::Kind> PanelGlass::resolve(MaterialStyle material,
                                                    bool reduceTransparency) {
    if (material != MaterialStyle::Glass || reduceTransparency) {
        return std::nullopt;
    }
    return Kind::Blur;
}

double PanelGlass::clampSolidity(double solidity) {
    // NaN needs its own test: it fails both comparisons and would be returned as it is.
    if (std::isnan(solidity) || solidity < 0) {
        return 0;
    }
    return solidity >= 1 ? 1 : solidity;
}

double PanelGlass::tint(Ground ground, Kind kind, double solidity) {
    if (ground == Ground::Page) {
        // A page ignores the solidity, as does blur below.
        return kind == Kind::Liquid ? 0.74 : 0.76;
    }
    if (kind == Kind::Blur) {
        return 0.3;
    }
    if (std::isnan(solidity) || solidity < 0) {
        return 0;
    }
    // Two straight pieces meet at 0.12: 0.25 gives 0.06, 0.5 gives 0.12, 0.75 gives 0.31 and 1
    // gives 0.5.
    if (solidity <= 0.5) {
        return 2 * 0.12 * solidity;
    }
    if (solidity < 1) {
        return 0.12 + 2 * 0.38 * (solidity - 0.5);
    }
    return 0.5;
}

bool PanelGlass::isOffered(MaterialStyle material, bool reduceTransparency,
                           std::optional<Kind> kind) {
    return material == MaterialStyle::Glass && !reduceTransparency && kind == Kind::Liquid;
}

QString PanelGlass::rawValue(std::optional<Kind> kind) {
    if (!kind) {
        return {};
    }
    return *kind == Kind::Liquid ? QStringLiteral("liquid") : QStringLiteral("blur");
}

std::optional<PanelGlass::Kind> PanelGlass::kindFrom(const QString& raw) {
    if (raw == QLatin1String("liquid")) {
        return Kind::Liquid;
    }
    if (raw == QLatin1String("blur")) {
        return Kind::Blur;
    }
    return std::nullopt;
}

QColor PanelGlass::glassVeil() {
    // An alpha of 153 out of 255 is 0.6.
    return QColor(20, 20, 22, 153);
}

double PanelGlass::tintFor(Ground ground, const QString& kind, double solidity) const {
    const auto glass = kindFrom(kind);
    // An empty or unknown kind counts as solid: full black.
    return glass ? tint(ground, *glass, solidity) : 1.0;
}

}  // namespace brimlatch::latch
