#include "UI/Latch/PanelWidthClass.hpp"

namespace brimlatch::latch {

PanelWidthClass::Kind PanelWidthClass::classify(double contentWidth) {
    // A NaN compares false, so it lands on regular.
    return contentWidth < compactBelow ? Kind::Compact : Kind::Regular;
}

}  // namespace brimlatch::latch
