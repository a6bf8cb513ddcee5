// What a screen's panel hands to the panel that replaces it when the panels
// are rebuilt, so the user's open sheet survives a change of screens or
// settings.
#pragma once

#include "Windows/ViewModel/SheetContent.hpp"

namespace brimlatch {

struct PanelCarry {
    SheetContent sheetContent;
    /// The user opened it: the edge strip was open, or the notch panel was
    /// opened by a click.
    bool wasOpenedByUser = false;
    bool holdOpen = false;

    friend bool operator==(const PanelCarry&, const PanelCarry&) = default;
};

}  // namespace brimlatch
