// The screens attached to the desktop, described by the display server.
#pragma once

#include <memory>
#include <vector>

#include "Platform/Display/ScreenDescription.hpp"

namespace brimlatch {

class ScreenList {
  public:
    virtual ~ScreenList() = default;
    /// The attached screens, the primary one first; empty when the server
    /// cannot tell. Call on the main thread.
    virtual std::vector<ScreenDescription> screens() = 0;

    /// The screens of the display named by DISPLAY, else a stand-in that
    /// truthfully lists none.
    static std::unique_ptr<ScreenList> system();
};

class NoScreens : public ScreenList {
  public:
    std::vector<ScreenDescription> screens() override { return {}; }
};

}  // namespace brimlatch
