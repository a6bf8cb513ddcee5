/*
 * Orders and folds the marks of the strip and computes its size. arrange() returns the marks to
 * show with the number left out; height() adds up a Content built from such a result, while
 * thinLength() needs only the session count.
 */
#include "Core/Store/EdgeStripLayout.hpp"

#include <algorithm>

namespace brimlatch::EdgeStripLayout {
namespace {

constexpr size_t mostWithoutFold = 4;
constexpr size_t shownWhenFolded = 3;
constexpr double padding = 18;
constexpr double spacing = 12;
constexpr double emptyHeight = 32;

}  // namespace

Arrangement arrange(const std::vector<Mark>& marks) {
    std::vector<Mark> arranged;
    arranged.reserve(marks.size());
    // Two passes keep the input order within each part, and the size between them is the number of
    // waiting marks.
    std::copy_if(marks.begin(), marks.end(), std::back_inserter(arranged),
                 [](const Mark& mark) { return mark.waiting > 0; });
    const size_t waitingCount = arranged.size();
    std::copy_if(marks.begin(), marks.end(), std::back_inserter(arranged),
                 [](const Mark& mark) { return mark.waiting <= 0; });
    if (arranged.size() <= mostWithoutFold) {
        return {std::move(arranged), 0};
    }
    // Six marks with two waiting show 3 and fold 3; with five waiting they show 5 and fold 1.
    const size_t kept = waitingCount >= mostWithoutFold ? waitingCount : shownWhenFolded;
    const auto folded = static_cast<int>(arranged.size() - kept);
    arranged.resize(kept);
    return {std::move(arranged), folded};
}

double height(const Content& content) {
    std::vector<double> items;
    for (const Mark& mark : content.marks) {
        items.push_back(mark.height());
    }
    if (content.folded > 0) {
        items.push_back(14);
    }
    if (content.isSnoozed) {
        items.push_back(12);
    }
    if (content.hasCompanion) {
        items.push_back(26);
    }
    if (items.empty()) {
        return emptyHeight;
    }
    // The early return for no items keeps the unsigned `size() - 1` from wrapping. One waiting and
    // one quiet mark give 36 + 12 + 38 + 18 = 104.
    double total = 2 * padding + spacing * static_cast<double>(items.size() - 1);
    for (double item : items) {
        total += item;
    }
    return total;
}

double thinLength(int sessionCount) {
    if (sessionCount <= 0) {
        return emptyHeight;
    }
    const double dashes = std::min(sessionCount, 12);
    // Three sessions give 36 + 28 + 10 = 74; from twelve on it stays at 144 + 28 + 55 = 227.
    return 12 * dashes + 28 + 5 * (dashes - 1);
}

}  // namespace brimlatch::EdgeStripLayout
