// Handing files, folders and web addresses to the desktop: opening one with
// its default application, or showing a file selected in the file manager.
// Requests return at once; nothing waits for the desktop or learns whether it
// managed. Behind an interface so that core code stays free of the desktop
// and tests can record what would have been opened.
#pragma once

#include <memory>
#include <string>

namespace brimlatch {

class DesktopWorkspace {
  public:
    virtual ~DesktopWorkspace() = default;

    /// Opens a URL (a web address, a mail address) in its default application.
    virtual void openURL(const std::string& url) = 0;
    /// Opens a local file in its default application, or a folder in a
    /// file manager window.
    virtual void openPath(const std::string& path) = 0;
    /// Shows the file manager with the path selected in its folder.
    virtual void reveal(const std::string& path) = 0;

    /// The desktop of this machine: "xdg-open" for opening, the freedesktop
    /// file manager interface for revealing (its folder opened instead when
    /// no file manager answers).
    static std::shared_ptr<DesktopWorkspace> system();
};

}  // namespace brimlatch
