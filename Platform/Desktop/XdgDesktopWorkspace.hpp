// The freedesktop desktop: opening through "xdg-open", started in a session
// of its own with its input and output on the null device, so that the
// application it starts outlives it and holds nothing of ours; revealing
// through the file manager's "org.freedesktop.FileManager1.ShowItems" call
// over the session bus, or by opening the folder when no file manager takes
// the call. Every program is started with an argument list, never through a
// shell, on a background worker.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/DesktopWorkspace.hpp"

namespace brimlatch {

class XdgDesktopWorkspace : public DesktopWorkspace {
  public:
    void openURL(const std::string& url) override;
    void openPath(const std::string& path) override;
    void reveal(const std::string& path) override;

    /// A "file://" URI for an absolute path, every byte other than unreserved
    /// characters and "/" percent-encoded, so that it survives any argument
    /// syntax unchanged.
    static std::string fileURI(const std::string& path);
    /// The argument list of the file manager call that selects `path`.
    static std::vector<std::string> showItemsArguments(const std::string& path);
    /// The folder that holds `path` ("/" for a top-level entry).
    static std::string parentFolder(const std::string& path);

  private:
    static std::optional<std::string> program(const std::string& name);
    static void launch(const std::string& target);
};

}  // namespace brimlatch
