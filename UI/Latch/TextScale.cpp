/*
 * Turns the stored text size setting into a multiplier: the setting's string is parsed to a step,
 * and the step gives the factor.
 */
#include "UI/Latch/TextScale.hpp"

#include "Platform/Settings/UserDefaults.hpp"

namespace brimlatch::latch {

// Compares against rawValue() for each step, so both directions share one spelling; a step left
// out of this loop would read back as standard.
TextScale::Step TextScale::parse(std::string_view raw) {
    for (Step step : {Step::Standard, Step::Large, Step::Larger}) {
        if (raw == rawValue(step)) {
            return step;
        }
    }
    return Step::Standard;
}

std::string_view TextScale::rawValue(Step step) {
    switch (step) {
        case Step::Standard:
            return "standard";
        case Step::Large:
            return "large";
        case Step::Larger:
            return "larger";
    }
    return "standard";
}

double TextScale::factor(Step step) {
    switch (step) {
        case Step::Standard:
            return 1.0;
        case Step::Large:
            return 1.12;
        case Step::Larger:
            return 1.24;
    }
    return 1.0;
}

double TextScale::stored(const UserDefaults& defaults) {
    return factor(parse(defaults.string(settingKey, "standard")));
}

}  // namespace brimlatch::latch
