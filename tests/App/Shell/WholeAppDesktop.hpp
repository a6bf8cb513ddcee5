// The whole application on a desktop of its own, for the tests that start it
// as a user's login would. Qt picks its platform once per process and the
// start-up fills process-wide slots for good, so such a test runs twice: the
// first run (`runOnOwnDesktop`) starts Xvfb and openbox with a temporary home
// and runs this program again on them with a variable set; the second run's
// fixture (`WholeAppDesktop`) starts the whole application there, and offers
// what its cases do with it: wait, find the shown items of the running
// panel, click them with xdotool and photograph the screen.
#pragma once

#include <gtest/gtest.h>

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Shell/AppRuntime.hpp"
#include "Shared/Text/Diagnostics.hpp"

class QQuickItem;

namespace brimlatch {

class AppDelegate;
class NotchPanel;
class NotchViewModelBridge;
class QtDisplayConfiguration;
class UserDefaults;

namespace testing {

/// The first run: this program again, with only the cases of `filter`, on a
/// new virtual desktop with a window manager and a temporary home, with
/// `variable` set; expects that exactly one case passed there. Skips the
/// calling case when no virtual display starts.
void runOnOwnDesktop(const char* variable, const std::string& filter);

/// The second run's fixture: a case runs only where `variable` is set on
/// the xcb platform, and is skipped anywhere else.
class WholeAppDesktop : public ::testing::Test {
  protected:
    explicit WholeAppDesktop(const char* variable);
    ~WholeAppDesktop() override;

    void SetUp() override;
    void TearDown() override;

    /// Runs the start-up as at launch, parks the pointer away from the bar
    /// and waits for the panel to show; `panel()` is then that panel.
    void startApp();
    /// Ends the application as at quit and empties the process-wide slots
    /// it filled. Idempotent; the fixture calls it at the end of each case.
    void stopApp();

    NotchPanel* panel() const { return panel_; }
    /// The panel's scene: what the tree searches below start from.
    QQuickItem* content() const;
    /// The notch's view model behind the panel's views.
    NotchViewModelBridge* viewModel() const;

    /// Runs the event loop until `condition` holds, for at most `milliseconds`.
    static bool until(const std::function<bool()>& condition, int milliseconds = 30000);
    /// Runs the event loop for `milliseconds`.
    static void pass(int milliseconds);
    /// Points at the middle of the item on screen and clicks with `button`
    /// (xdotool's numbers: 1 the left button, 3 the right one).
    static void clickAt(QQuickItem* item, int button = 1);
    /// Points at a point of the item on screen (in the item's coordinates)
    /// and clicks the left button there.
    static void clickAt(QQuickItem* item, QPointF point);
    /// Points at `item`, clicks it once it stays put under the pointer and,
    /// as a user would when a busy machine let a click land before the
    /// panel was ready for it, clicks again while `done` stays false for
    /// four seconds and the item is still shown (at most four clicks).
    /// Returns the number of clicks.
    static int clickUntil(QQuickItem* item, const std::function<bool()>& done);
    /// Waits until `item` has stayed put on screen for a while (or is gone):
    /// a click while the panel still opens, or the page still morphs out of
    /// its card, would land beside it.
    static void settle(QQuickItem* item);
    /// Whether the middle of a panel's item lies on what the panel draws
    /// (its column or a popup), where a click reaches it.
    static bool isDrawnAt(QQuickItem* item);
    /// Moves the pointer to a point of the screen.
    static void movePointer(int x, int y);
    /// The first shown item below `root`, depth first, that `wanted` takes.
    static QQuickItem* find(QQuickItem* root, const std::function<bool(QQuickItem*)>& wanted);
    /// Saves the whole screen as <name>.png in the build's screenshots folder.
    static void photograph(const std::string& name);

    /// The shown card of a session in the running panel, or nothing.
    QQuickItem* cardOf(const std::string& session) const;
    /// Opens the panel with a click on its bar, as often as needed (at most
    /// three times, each waited on for eight seconds), until `shown` finds
    /// its item in the open panel; that item, or nothing.
    QQuickItem* openPanelUntil(const std::function<QQuickItem*()>& shown);

  private:
    const char* variable_;
    std::optional<AppRuntime> runtime_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<QtDisplayConfiguration> displays_;
    std::unique_ptr<AppDelegate> delegate_;
    // Set while the application runs.
    std::optional<DiagnosticSink> previousSink_;
    NotchPanel* panel_ = nullptr;
};

}  // namespace testing
}  // namespace brimlatch
