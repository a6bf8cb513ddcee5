#include "Platform/Desktop/AccessibilityTree.hpp"

#include "Core/Runtime/MainThread.hpp"

namespace brimlatch::Accessibility {

namespace {
std::shared_ptr<AccessibilityTree>& installed() {
    static std::shared_ptr<AccessibilityTree> tree;
    return tree;
}
}  // namespace

AccessibilityTree& tree() {
    MainThread::assertOnMainThread();
    if (auto& tree = installed()) {
        return *tree;
    }
    static UnavailableAccessibilityTree standIn;
    return standIn;
}

void install(std::shared_ptr<AccessibilityTree> tree) {
    MainThread::assertOnMainThread();
    installed() = std::move(tree);
}

}  // namespace brimlatch::Accessibility
