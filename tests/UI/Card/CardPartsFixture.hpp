// A session store on the virtual clock with its files in a temporary folder,
// installed as the cards' store, with its own settings; every card service
// seam is put back when the test ends.
#pragma once

#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Card/CardServices.hpp"
#include "UI/Card/HeaderChips.hpp"
#include "tests/Core/Store/SessionStoreFixture.hpp"

namespace brimlatch::testing {

class CardPartsFixture : public SessionStoreFixture {
  protected:
    CardPartsFixture() {
        UserDefaults::installStandard(&defaults);
        card::CardServices::reset();
        card::CardServices::installStore(store.get());
        card::HeaderChips::shared().setAnimates(false);
    }
    ~CardPartsFixture() override {
        card::CardServices::reset();
        UserDefaults::installStandard(nullptr);
    }

    /// Adds `made` and returns the stored copy's id.
    std::string put(Session made) {
        std::string id = made.id;
        add(std::move(made));
        return id;
    }

    void finish(const std::string& id, const std::string& summary = "Finished") {
        send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished(summary),
                                  CardEvent::Evidence::reported()),
             id, true);
    }

    UserDefaults defaults;
};

}  // namespace brimlatch::testing
