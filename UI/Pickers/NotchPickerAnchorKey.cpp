/*
 * Keeps one pill registered with a link under its picker id. Each setter takes the old
 * registration back, stores the new value and reports again, so the link, id and control can be
 * set in any order; nothing is reported until they are complete.
 */
#include "UI/Pickers/NotchPickerAnchorKey.hpp"

namespace brimlatch::latch {

NotchPickerAnchorKey::~NotchPickerAnchorKey() {
    withdraw();
}

void NotchPickerAnchorKey::setLink(NotchPickerLink* link) {
    if (link_ == link) {
        return;
    }
    // Must run before the assignment, while link_ still names the link holding the report.
    withdraw();
    link_ = link;
    report();
    Q_EMIT changed();
}

void NotchPickerAnchorKey::setPickerID(const QString& id) {
    if (pickerID_ == id) {
        return;
    }
    withdraw();
    pickerID_ = id;
    report();
    Q_EMIT changed();
}

void NotchPickerAnchorKey::setControl(QQuickItem* control) {
    if (control_ == control) {
        return;
    }
    withdraw();
    control_ = control;
    report();
    Q_EMIT changed();
}

void NotchPickerAnchorKey::withdraw() {
    if (link_ && control_) {
        link_->withdraw(control_);
    }
}

void NotchPickerAnchorKey::report() {
    if (link_ && control_ && !pickerID_.isEmpty()) {
        link_->report(pickerID_, control_);
    }
}

}  // namespace brimlatch::latch
