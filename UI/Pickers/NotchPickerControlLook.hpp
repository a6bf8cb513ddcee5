// The look of a picker's pill by its state.
#pragma once

#include <string>

namespace brimlatch::latch {

/// The pill of a picker: what fills it and how its value reads.
namespace NotchPickerControlLook {
enum class Fill { clear, raised, raised2 };
enum class ValueInk { text1, text2 };
Fill fill(bool isOpen, bool isHovering);
ValueInk valueInk(bool isOpen, bool isHovering);
/// "Account: Both".
std::string accessibilityLabel(const std::string& label, const std::string& value);
}  // namespace NotchPickerControlLook

}  // namespace brimlatch::latch
