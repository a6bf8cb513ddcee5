// The names views draw symbols by ("chevron.left", "hand.raised.fill") and
// the drawings of our own symbol set that answer to them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brimlatch::latch {

class SymbolTable {
  public:
    /// Every name the set answers to.
    static QStringList names();
    /// The drawing's resource path for `name`; nothing for an unknown name.
    static std::optional<QString> resource(const QString& name);
    /// Notes an unknown name in the log, once per name for the process.
    /// Returns whether this call logged.
    static bool reportUnknown(const QString& name);
};

}  // namespace brimlatch::latch
