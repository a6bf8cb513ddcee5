// The state behind a card growing into its conversation page inside the open
// panel, and shrinking back: which page is mounted, the morph's progress,
// whether the card's parts are in flight, whether the page's header may show
// its secondary elements. Opening waits (briefly) for the page to be measured
// before it animates; a newer transition silences the late steps of an older
// one through a generation number instead of cancelling them. Qt-free: the
// sheet's view supplies the facts it asks and animates what it is told to.
// Main actor only; the waits run on the main actor's timers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"

namespace brimlatch::latch {

class PageTransition {
  public:
    /// The design system's animations a step runs with.
    enum class Motion { morph, content, reveal, conceal };

    /// What the sheet knows when the transition asks.
    class Host {
      public:
        virtual ~Host() = default;
        /// The panel shows only its bar or strip.
        virtual bool isCollapsed() const = 0;
        virtual bool isExpanded() const = 0;
        virtual std::optional<std::string> openConversationID() const = 0;
        virtual bool hasSession(const std::string& id) const = 0;
        virtual bool reduceMotion() const = 0;
        /// The panel's presence object exists.
        virtual bool hasPresence() const = 0;
        /// The presence recorded the card's frame.
        virtual bool hasCardFrame(const std::string& id) const = 0;
        /// The card's part frames the presence recorded.
        virtual int cardPartCount(const std::string& id) const = 0;
        /// The page header's part frames the presence recorded.
        virtual int pagePartCount() const = 0;

        /// Animates the shown progress from where it is now to `to`;
        /// `completion` runs once the animation is logically complete.
        virtual void animateProgress(double to, Motion motion,
                                     std::function<void()> completion) = 0;
        /// Animates the shown `revealed` to `to`.
        virtual void animateRevealed(bool to, Motion motion) = 0;
    };

    enum class Property { pageID, pageProgress, travelling, revealed, pageHeight };

    static constexpr std::chrono::milliseconds checkInterval{8};
    static constexpr int checkLimit = 40;
    static constexpr std::chrono::milliseconds settlingPause{16};
    static constexpr std::chrono::milliseconds revealFallback{380};
    /// Title, mark and state: the page's header is ready with all three.
    static constexpr int headerParts = 3;

    explicit PageTransition(Host& host);
    PageTransition(const PageTransition&) = delete;
    PageTransition& operator=(const PageTransition&) = delete;

    const std::optional<std::string>& pageID() const { return pageID_; }
    /// The progress the view shows at rest; animated changes are asked of
    /// the host, unanimated ones are told through `changed` alone.
    double pageProgress() const { return pageProgress_; }
    bool travelling() const { return travelling_; }
    bool revealed() const { return revealed_; }
    double pageHeight() const { return pageHeight_; }
    std::uint64_t morphGeneration() const { return morphGeneration_; }
    /// A close animation runs and has not completed.
    bool isClosing() const { return closing_; }
    /// Told for every unanimated change (never for an equal write); the view
    /// then shows the new value at once.
    Signal<Property>& changed() { return changed_; }

    /// The store's open conversation changed to `target`.
    void morphPage(const std::optional<std::string>& target);
    /// The sheet appeared, or the panel expanded: an open conversation shows
    /// fully open at once.
    void adoptOpenConversation();
    /// The mounted page measured itself.
    void reportPageHeight(double height);

  private:
    void open(const std::string& target, std::uint64_t generation, Motion motion,
              bool fromCurrentProgress);
    void close(std::uint64_t generation, Motion motion);
    bool isPageReady(bool travels) const;
    void check(const std::string& target, std::uint64_t generation, Motion motion, bool travels,
               int checksDone);
    void animateOpen(const std::string& target, std::uint64_t generation, Motion motion);
    bool isCurrent(std::uint64_t generation, const std::string& target) const;
    /// Keeps a timer for as long as it may fire.
    void schedule(Duration delay, std::function<void()> work);

    void setPageID(std::optional<std::string> value);
    void setPageProgress(double value);
    void setTravelling(bool value);
    void setRevealed(bool value);
    void setPageHeight(double value);

    Host& host_;
    std::optional<std::string> pageID_;
    double pageProgress_ = 0;
    bool travelling_ = false;
    bool revealed_ = true;
    double pageHeight_ = 0;
    std::uint64_t morphGeneration_ = 0;
    bool closing_ = false;
    std::list<TimerHandle> timers_;
    Signal<Property> changed_;
    WeakSelf<PageTransition> self_{this};
};

}  // namespace brimlatch::latch
