/*
 * Builds the tile spring from the shared page response and damping.
 */
#include "UI/List/ListMotion.hpp"

#include "UI/Latch/LatchMotion.hpp"

namespace brimlatch {

latch::Spring ListMotion::tiles() {
    return {latch::LatchMotion::pageResponse, latch::LatchMotion::pageDamping};
}

}  // namespace brimlatch
