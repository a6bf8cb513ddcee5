// The one doorway to Herdr servers and Herdr cores for the multiplexer
// layers: listing the clients that show a Herdr pane, focusing one and
// reading what it shows. Herdr's own clients are not built yet, so the
// stand-in answers truthfully that Herdr cannot be reached: no clients, a
// failed focus, an empty reading. Blocking; called off the main actor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Multiplexers/MultiplexerLayers.hpp"

namespace brimlatch {

class HerdrLayers {
  public:
    virtual ~HerdrLayers() = default;
    /// The clients showing the server or core of a `herdr` or `herdrCore` pane.
    virtual std::vector<MultiplexerClient> clients(const MultiplexerPane& pane) const = 0;
    /// Makes the hop's client show its pane, the one holding a process of
    /// `chain` (or the agent session `sessionID`); whether it does.
    virtual bool focus(const MultiplexerHop& hop, const std::vector<std::int64_t>& chain,
                       const std::optional<std::string>& sessionID) const = 0;
    virtual MultiplexerView::Reading read(const MultiplexerHop& hop,
                                          const std::vector<std::int64_t>& chain,
                                          const std::optional<std::string>& sessionID) const = 0;

    /// The stand-in until Herdr's clients exist.
    static std::shared_ptr<const HerdrLayers> unreachable();
};

}  // namespace brimlatch
