// The generic list picker: a setting's options with their titles, the pill's
// text for the current value, and the popup's rows, made when the pill is
// pressed so that an open popup shows the options and the selection of that
// moment.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "UI/Pickers/NotchPickerState.hpp"

namespace brimlatch {

template <class Value>
class NotchPicker {
  public:
    struct Option {
        Value value;
        std::string title;
    };
    /// The two halves of the binding to the setting.
    struct Selection {
        std::function<Value()> get;
        std::function<void(const Value&)> set;
    };

    /// The pill's text when no option matches the selection.
    static constexpr const char* noMatch = "-";

    NotchPicker(std::string id, std::string label, std::vector<Option> options, Selection selection)
        : id_(std::move(id)),
          label_(std::move(label)),
          options_(std::move(options)),
          selection_(std::move(selection)) {}

    const std::string& id() const { return id_; }
    const std::string& label() const { return label_; }

    /// The title of the first option holding the selected value.
    std::string currentTitle() const {
        const Value selected = selection_.get();
        for (const auto& option : options_) {
            if (option.value == selected) {
                return option.title;
            }
        }
        return noMatch;
    }

    /// One row per option, identified by the value's text.
    std::vector<NotchPickerState::Row> rows() const {
        const Value selected = selection_.get();
        std::vector<NotchPickerState::Row> rows;
        rows.reserve(options_.size());
        for (const auto& option : options_) {
            rows.push_back({describe(option.value), option.title, option.value == selected,
                            [set = selection_.set, value = option.value] { set(value); }});
        }
        return rows;
    }

    /// The pill was pressed: opens this picker's popup, or closes it when
    /// it is the one open.
    void press(NotchPickerState& pickers) const {
        pickers.toggle(id_, NotchPickerState::list{rows()});
    }

  private:
    static std::string describe(const Value& value) {
        if constexpr (std::is_convertible_v<Value, std::string>) {
            return std::string(value);
        } else {
            std::ostringstream text;
            text.imbue(std::locale::classic());
            text << value;
            return text.str();
        }
    }

    std::string id_;
    std::string label_;
    std::vector<Option> options_;
    Selection selection_;
};

}  // namespace brimlatch
