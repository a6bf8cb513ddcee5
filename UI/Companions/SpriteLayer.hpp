// The one place a companion's frames move: an item that shows one frame at a
// time, plays an optional intro once and then its main film strip, once or
// looping. Frames change at their key times, on a beat every layer of the
// process shares, through one main-actor timer re-armed for the next key
// time; nothing runs per vsync. It restarts only for a new token, and pauses
// while its window cannot be seen, is a settings-type window in the
// background, or motion is reduced.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QWindow>

#include <optional>
#include <string>

#include "Characters/Companions/SpriteAnimator.hpp"
#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

class CharacterSource;

/// What the layer plays.
struct SpriteRequest {
    Filmstrip main;
    /// Repeat the main strip without end; else play it once and hold its
    /// last frame.
    bool loops = true;
    /// Identity of what plays: a different token restarts, intro first.
    std::string token;
    Filmstrip intro;
};

/// A window's property, true while its companions cannot be seen although
/// the window is shown: X11 tells nothing of occlusion, so whoever knows of
/// a window covering it (a full-screen window over a panel) says so here.
inline constexpr const char* companionsCoveredProperty = "companionsCovered";

/// The facts of a window that decide whether its companions may move.
struct CompanionWindowFacts {
    /// Visible, exposed, and not said to be covered.
    bool isShowing = false;
    /// An ordinary top-level window (a settings window), not a panel.
    bool canBecomeMain = false;
    bool isKeyOrMain = false;

    static std::optional<CompanionWindowFacts> of(const QWindow* window);
    /// Showing, and not a background ordinary window.
    bool allowsMotion() const { return isShowing && (!canBecomeMain || isKeyOrMain); }
};

class SpriteLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // Where the request comes from: the character view's clip.
    Q_PROPERTY(brimlatch::CharacterSource* source READ source WRITE setSource NOTIFY sourceChanged)
    // False: the main strip's first frame only, never animated.
    Q_PROPERTY(bool isActive READ isActive WRITE setActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool smooth READ smooth WRITE setSmooth NOTIFY smoothChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The display's pixel scale: the window's screen's, or 2 without a window.
    Q_PROPERTY(double displayScale READ displayScale NOTIFY displayScaleChanged)
    Q_PROPERTY(bool isLive READ isLive NOTIFY isLiveChanged)
    // Index of the frame shown within the strip playing; -1 for none.
    Q_PROPERTY(int currentFrame READ currentFrame NOTIFY currentFrameChanged)
    Q_PROPERTY(bool inIntro READ inIntro NOTIFY currentFrameChanged)

  public:
    explicit SpriteLayer(QQuickItem* parent = nullptr);
    ~SpriteLayer() override;

    CharacterSource* source() const;
    void setSource(CharacterSource* source);
    bool isActive() const { return isActive_; }
    void setActive(bool active);
    bool smooth() const { return smooth_; }
    void setSmooth(bool smooth);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    double displayScale() const;
    bool isLive() const { return isLive_; }
    int currentFrame() const { return frame_; }
    bool inIntro() const { return inIntro_; }

    /// Replaces the request and applies it; the same token and activity
    /// change nothing on screen.
    void setRequest(SpriteRequest request);
    /// The frame on screen, if any.
    std::optional<QImage> shownFrame() const;
    /// Whether a frame change is scheduled.
    bool hasTimer() const { return timer_.isActive(); }

    /// The beat frame changes fall on, in seconds: a display's frame. It is
    /// also the shortest wait between two changes.
    static constexpr double minimumWait = 1.0 / 60;

    /// Frame-change timers that fired in this process, for the cost checks.
    static long long timerFires();

    /// Re-reads the window's facts and the reduce-motion switch.
    void refreshLiveness();

  Q_SIGNALS:
    void sourceChanged();
    void isActiveChanged();
    void smoothChanged();
    void reduceMotionChanged();
    void displayScaleChanged();
    void isLiveChanged();
    void currentFrameChanged();

  protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

  private:
    void render();
    void followWindow(QQuickWindow* window);
    void readSource();
    /// Shows `frame` of the intro (or of the main strip).
    void show(bool intro, int frame);
    /// When, counted from the strip's start, the frame after the one shown
    /// is due; nothing when the strip rests.
    std::optional<double> nextDue() const;
    void arm();
    /// Moves to the next frame; false when there is none to move to.
    bool step();
    void advance();
    void stop();

    QPointer<CharacterSource> source_;
    QMetaObject::Connection sourceWatch_;
    bool isActive_ = true;
    bool smooth_ = false;
    bool reduceMotion_ = false;
    bool isLive_ = false;
    /// The latest request, and the one on screen: a request that keeps the
    /// token and the activity is kept only as the latest.
    std::optional<SpriteRequest> request_;
    std::optional<SpriteRequest> playing_;
    std::optional<std::string> appliedToken_;
    std::optional<bool> appliedActive_;
    /// Bumped whenever the strips change, so that the textures are made anew.
    int generation_ = 0;
    bool inIntro_ = false;
    int frame_ = -1;
    /// The main strip's pass count and when the strip playing began.
    int pass_ = 0;
    Instant stripStart_{};
    TimerHandle timer_;
    QPointer<QQuickWindow> window_;
    std::vector<QMetaObject::Connection> windowWatches_;
};

}  // namespace brimlatch
