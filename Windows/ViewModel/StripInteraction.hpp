// The pointer's state on an edge strip: pressed and not yet moved far enough
// to drag, dragging along the edge, resting over the closed panel, or open.
#pragma once

#include <variant>

namespace brimlatch {

struct StripInteraction {
    /// The button went down at this window y (growing downwards).
    struct pressed {
        double y = 0;
        friend bool operator==(const pressed&, const pressed&) = default;
    };
    struct dragging {
        /// The press point's offset from the strip's centre line.
        double grab = 0;
        /// The live position along the band: 0 at the top, 1 at the bottom.
        double position = 0;
        friend bool operator==(const dragging&, const dragging&) = default;
    };
    struct idle {
        friend bool operator==(const idle&, const idle&) = default;
    };
    struct dwelling {
        friend bool operator==(const dwelling&, const dwelling&) = default;
    };
    struct open {
        friend bool operator==(const open&, const open&) = default;
    };

    std::variant<pressed, dragging, idle, dwelling, open> value = idle{};

    template <class Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }

    friend bool operator==(const StripInteraction&, const StripInteraction&) = default;
};

}  // namespace brimlatch
