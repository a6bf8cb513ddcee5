/*
 * Keeps two process-wide slots, the last pressed panel and the installed registry. The panel slot
 * is weak and reads null once its panel is destroyed. The registry slot is a plain pointer, so an
 * installed registry must outlive its use or be replaced first.
 */
#include "UI/TextEntry/TextEntryPanel.hpp"

namespace brimlatch::latch {
namespace {

TextEntryPanel::Weak& lastPressedPanel() {
    static TextEntryPanel::Weak panel;
    return panel;
}

TextEntryRegistry*& installedRegistry() {
    static TextEntryRegistry* registry = nullptr;
    return registry;
}

}  // namespace

TextEntryPanel::TextEntryPanel() : alive_(std::make_shared<TextEntryPanel*>(this)) {}

TextEntryPanel::~TextEntryPanel() = default;

TextEntryPanel* TextEntryPanel::lastPressed() {
    return lastPressedPanel().get();
}

void TextEntryPanel::notePressed(TextEntryPanel* panel) {
    lastPressedPanel() = panel ? Weak(*panel) : Weak();
}

TextEntryRegistry* TextEntryRegistry::current() {
    return installedRegistry();
}

void TextEntryRegistry::install(TextEntryRegistry* registry) {
    installedRegistry() = registry;
}

}  // namespace brimlatch::latch
