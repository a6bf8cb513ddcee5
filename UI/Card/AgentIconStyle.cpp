/*
 * Maps a brand to an asset name with a tint, and an asset name to an image path. Only the asset
 * name joins the two halves, so a style is chosen without checking that its image exists. Paths
 * come from one look-up function held for the whole process, which a caller can swap.
 */
#include "UI/Card/AgentIconStyle.hpp"

#include <QFile>

namespace brimlatch {

namespace {

QColor rgb(double red, double green, double blue) {
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

// Built on first use and returned by reference, so that setLookUp assigns to the very object that
// image calls.
BrandArt::LookUp& currentLookUp() {
    static BrandArt::LookUp lookUp = BrandArt::shipped;
    return lookUp;
}

}  // namespace

AgentIconStyle AgentIconStyle::of(const std::optional<AgentBrand>& brand) {
    if (!brand) {
        return {QStringLiteral("brand-unknown"), QColor::fromRgbF(0.62f, 0.62f, 0.62f)};
    }
    switch (*brand) {
        case AgentBrand::claude:
            return {QStringLiteral("brand-claude"), rgb(0.851, 0.467, 0.341)};
        case AgentBrand::codex:
            return {QStringLiteral("brand-codex"), Qt::white};
        case AgentBrand::cursor:
            return {QStringLiteral("brand-cursor"), Qt::white};
        case AgentBrand::gemini:
            return {QStringLiteral("brand-gemini"), rgb(0.192, 0.525, 1.0)};
        case AgentBrand::qwen:
            return {QStringLiteral("brand-qwen"), rgb(0.435, 0.412, 0.969)};
        case AgentBrand::opencode:
            return {QStringLiteral("brand-opencode"), Qt::white};
        case AgentBrand::pi:
            return {QStringLiteral("brand-pi"), Qt::white};
    }
    // Reached only by a value that no case above names; it gets the grey mark.
    return of(std::nullopt);
}

AgentIconStyle AgentIconStyle::named(const QString& brand) {
    return of(agentBrand(brand.toStdString()));
}

std::optional<QString> BrandArt::image(const QString& asset) {
    if (auto found = currentLookUp()(asset)) {
        return found;
    }
    // The fallback goes through the same look-up, so a replacement must know "brand-unknown" too,
    // or the result can be none.
    return currentLookUp()(QStringLiteral("brand-unknown"));
}

void BrandArt::setLookUp(LookUp lookUp) {
    currentLookUp() = std::move(lookUp);
}

std::optional<QString> BrandArt::shipped(const QString& asset) {
    const QString path = QStringLiteral(":/card/Brands/%1.svg").arg(asset);
    if (QFile::exists(path)) {
        return path;
    }
    return std::nullopt;
}

}  // namespace brimlatch
