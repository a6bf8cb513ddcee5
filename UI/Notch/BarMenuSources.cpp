#include "UI/Notch/BarMenuSources.hpp"

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::BarMenuSources {

std::function<void()>& openSettings() {
    MainActor::assertOnMainThread();
    static auto* opener = new std::function<void()>();
    return *opener;
}

std::function<std::vector<MenuChoice>()>& trayChoices() {
    MainActor::assertOnMainThread();
    static auto* choices = new std::function<std::vector<MenuChoice>()>();
    return *choices;
}

}  // namespace brimlatch::BarMenuSources
