/*
 * Passes the filter bar's rules on to QML in types it can hold. Enum steps travel as plain
 * integers: variants hands them out, and the view gives them back to the receipt and machine title
 * calls, so the enum order is part of the contract with the views. Stored filters arrive as
 * strings and are parsed anew on each call, so nothing is kept between calls.
 */
#include "UI/List/FilterBarTexts.hpp"

#include "UI/List/FilterBar.hpp"

namespace brimlatch {

namespace {

MachineFilter parsed(const QString& stored) {
    return MachineFilter::fromStored(stored.toStdString());
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

QVariantList FilterBarTexts::variants(bool hasMenu) const {
    QVariantList made;
    for (const auto& fit : FilterBarFit::variants(hasMenu)) {
        made.append(
            QVariant(QVariantList{static_cast<int>(fit.trailing), static_cast<int>(fit.machine)}));
    }
    return made;
}

// The least step has no text and becomes an empty string, as does a number that matches no step.
QString FilterBarTexts::receiptText(int count, int step) const {
    return text(
        FilterBarWords::receiptText(count, static_cast<FilterBarFit::Trailing>(step)).value_or(""));
}

QString FilterBarTexts::receiptTooltip(int count) const {
    return text(FilterBarWords::receiptTooltip(count));
}

QString FilterBarTexts::undoAccessibility(int count) const {
    return text(FilterBarWords::undoAccessibility(count));
}

QString FilterBarTexts::segmentAccessibility(const QString& title, int count) const {
    return text(FilterBarWords::segmentAccessibility(title.toStdString(), count));
}

QString FilterBarTexts::machineTitle(int fit, const QString& stored) const {
    return text(MachineFilterControl::title(static_cast<FilterBarFit::Machine>(fit), parsed(stored))
                    .value_or(""));
}

// The view must check for an empty list before reading floor at index 0 and cap at index 1.
QVariantList FilterBarTexts::machineTitleWidth(int fit) const {
    const auto width = MachineFilterControl::titleWidth(static_cast<FilterBarFit::Machine>(fit));
    return width ? QVariantList{width->floor, width->cap} : QVariantList{};
}

QString FilterBarTexts::machineTooltip(const QString& stored) const {
    return text(MachineFilterControl::tooltip(parsed(stored)));
}

QString FilterBarTexts::machineAccessibility(const QString& stored) const {
    return text(MachineFilterControl::accessibilityLabel(parsed(stored)));
}

QVariantMap FilterBarTexts::machineMenuGeometry(const QRectF& anchor, double width, double height,
                                                double listWidth) const {
    const auto made = MachineMenuGeometry::make(anchor, width, height, listWidth);
    // These keys are looked up by name in the views, so renaming one here breaks them without a
    // compile error.
    return {{"scrimTop", made.scrimTop},
            {"scrimHeight", made.scrimHeight},
            {"listX", made.listX},
            {"listY", made.listY},
            {"maxHeight", made.maxHeight}};
}

}  // namespace brimlatch
