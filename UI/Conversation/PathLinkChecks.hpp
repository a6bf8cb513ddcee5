// The answers to "does this path exist" for the path links of one page. A
// path under a mount that no longer answers must not freeze the panel, so the
// checks run one at a time on a background queue; until a path's answer is
// in, it counts as missing, and every text of the page restyles when answers
// arrive.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <map>
#include <optional>
#include <string>

#include "Core/Payload/MessageLink.hpp"
#include "Core/Runtime/WeakSelf.hpp"

namespace brimlatch::conversation {

class PathLinkChecks : public QObject {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit PathLinkChecks(QObject* parent = nullptr);

    /// The known answer for `path`; nothing (for now) when it is not known,
    /// after asking the background queue once.
    std::optional<bool> kind(const std::string& path);
    /// Replaces the test that runs on the background queue.
    void setTest(MessageLink::KindTest test) { test_ = std::move(test); }

  Q_SIGNALS:
    /// New answers came in (several arriving together notify once).
    void answered();

  private:
    void take(const std::string& path, std::optional<bool> answer);

    std::map<std::string, std::optional<bool>> answers_;
    std::map<std::string, bool> asked_;
    MessageLink::KindTest test_ = MessageLink::fileKind;
    bool notifying_ = false;
    WeakSelf<PathLinkChecks> self_{this};
};

}  // namespace brimlatch::conversation
