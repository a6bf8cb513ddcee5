// Which image and which tint stand for an agent's brand, and where the
// images are found. The look-up of an image can be replaced, so that a
// missing image can be shown.
#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

#include "Core/Agents/AgentKind.hpp"

namespace brimlatch {

struct AgentIconStyle {
    QString asset;
    QColor tint;

    /// The style of a brand; no brand is an unknown agent's grey mark.
    static AgentIconStyle of(const std::optional<AgentBrand>& brand);
    /// The style of a brand's raw name; a name that is no brand is unknown.
    static AgentIconStyle named(const QString& brand);
};

namespace BrandArt {

/// The image for an asset name: the brand's own, or "brand-unknown" when the
/// brand's is missing; none only when even that is missing.
std::optional<QString> image(const QString& asset);

using LookUp = std::function<std::optional<QString>(const QString& asset)>;
/// Replaces where images are looked up (nothing restores the shipped set).
void setLookUp(LookUp lookUp);
/// The shipped set: our own single-colour marks.
std::optional<QString> shipped(const QString& asset);

}  // namespace BrandArt

}  // namespace brimlatch
