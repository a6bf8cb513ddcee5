/*
 * Keeps two replaceable callbacks as heap objects that are never freed, so a late read during exit
 * still finds a live, possibly empty, std::function.
 */
#include "UI/Notch/BarMenuSources.hpp"

#include "Core/Runtime/MainThread.hpp"

namespace brimlatch::BarMenuSources {

std::function<void()>& openSettings() {
    MainThread::assertOnMainThread();
    static auto* opener = new std::function<void()>();
    return *opener;
}

std::function<std::vector<MenuChoice>()>& trayChoices() {
    MainThread::assertOnMainThread();
    static auto* choices = new std::function<std::vector<MenuChoice>()>();
    return *choices;
}

}  // namespace brimlatch::BarMenuSources
