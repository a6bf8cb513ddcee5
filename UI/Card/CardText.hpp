// Agent text for a card's rich text items: inline markdown turned into
// escaped rich text (emphasis, strong emphasis, code, strikethrough), every
// run escaped, link targets dropped so that nothing in the text can load or
// open anything.
#pragma once

#include <QString>

#include <string_view>

namespace brimlatch::card::CardText {

QString styled(std::string_view markdown);

}  // namespace brimlatch::card::CardText
