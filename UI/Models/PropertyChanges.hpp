// Tells QML of each property of a view model that really changed. It keeps
// what every notifying property last read; `tell` reads them again and emits
// the notify signal of each that now reads differently (a signal several
// properties share, once), so that a change wakes only the bindings that
// read what changed.
#pragma once

#include <QObject>
#include <QVariant>

#include <vector>

namespace brimlatch {

class PropertyChanges {
  public:
    /// Takes what `object`'s own notifying properties read now.
    explicit PropertyChanges(const QObject& object);

    /// Emits the notify signals of the properties that changed since.
    void tell(QObject& object);

  private:
    struct Watched {
        int property;
        int signal;
        QVariant value;
    };
    std::vector<Watched> watched_;
};

}  // namespace brimlatch
