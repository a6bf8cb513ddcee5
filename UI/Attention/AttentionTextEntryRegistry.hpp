// The attention coordinator as the text fields' registry, so that at most
// one text entry is alive across all panels and closing a panel ends its
// typing. Start-up installs one for the coordinator it makes.
#pragma once

#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/TextEntry/TextEntryPanel.hpp"

namespace brimlatch {

class AttentionTextEntryRegistry : public latch::TextEntryRegistry {
  public:
    explicit AttentionTextEntryRegistry(AttentionCoordinator& coordinator)
        : coordinator_(coordinator) {}

    void textEntryBegan(const void* panel, std::function<void()> letGo) override {
        coordinator_.textEntryBegan(panel, std::move(letGo));
    }
    void textEntryEnded() override { coordinator_.textEntryEnded(); }

  private:
    AttentionCoordinator& coordinator_;
};

}  // namespace brimlatch
