#include "UI/Companions/SpriteLayer.hpp"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Core/Runtime/MainActor.hpp"
#include "UI/Companions/CharacterSource.hpp"

namespace brimlatch {
namespace {

std::atomic<long long> fires{0};

Duration seconds(double value) {
    // A frame rate near zero gives times beyond what a clock can count; they
    // wait 30 years instead of wrapping round into the past.
    value = !(value > 0) ? 0 : !(value < 1e9) ? 1e9 : value;
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

/// The beat at or before `at`. Frame changes fall on beats shared by the
/// whole process: the companions of a window change together, are drawn in
/// one frame, and wake the process once for all of them; a frame shows at
/// most a beat early, never late.
Instant onBeat(Instant at) {
    const auto beat = seconds(SpriteLayer::minimumWait);
    return Instant(at.time_since_epoch() / beat * beat);
}

/// The frame node with the textures of the strips it shows: each distinct
/// frame is uploaded once per clip, on first show (a step that plays twice,
/// or an intro sharing frames with the main strip, reuses its textures), and
/// kept until the strips change.
class SpriteNode : public QSGNode {
  public:
    explicit SpriteNode(QSGImageNode* image) : image_(image) { appendChildNode(image); }

    QSGImageNode* image() const { return image_; }

    QSGTexture* texture(QQuickWindow* window, int generation, const QImage& frame) {
        if (generation != generation_) {
            // The node takes a new texture right after, before any drawing.
            textures_.clear();
            generation_ = generation;
        }
        auto& slot = textures_[frame.cacheKey()];
        if (!slot) {
            slot.reset(window->createTextureFromImage(frame));
        }
        return slot.get();
    }

  private:
    QSGImageNode* image_;
    int generation_ = -1;
    std::unordered_map<qint64, std::unique_ptr<QSGTexture>> textures_;
};

}  // namespace

std::optional<CompanionWindowFacts> CompanionWindowFacts::of(const QWindow* window) {
    if (!window) {
        return std::nullopt;
    }
    CompanionWindowFacts facts;
    facts.isShowing = window->isVisible() && window->isExposed() &&
                      !window->property(companionsCoveredProperty).toBool();
    const auto flags = window->flags();
    const auto type = window->type();
    // Panels float above everything and never become the main window.
    const bool isPanel = flags.testFlag(Qt::WindowStaysOnTopHint) ||
                         flags.testFlag(Qt::WindowDoesNotAcceptFocus) ||
                         flags.testFlag(Qt::FramelessWindowHint);
    facts.canBecomeMain = (type == Qt::Window || type == Qt::Dialog) && !isPanel;
    facts.isKeyOrMain = window->isActive();
    return facts;
}

SpriteLayer::SpriteLayer(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    // Clicks go to whatever lies beneath.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // An item made with a parent already sits in a window, before this
    // class's own handling of scene changes exists.
    connect(this, &QQuickItem::windowChanged, this, &SpriteLayer::followWindow);
    followWindow(window());
}

SpriteLayer::~SpriteLayer() {
    timer_.cancel();
    if (window_) {
        window_->removeEventFilter(this);
    }
}

CharacterSource* SpriteLayer::source() const {
    return source_;
}

void SpriteLayer::setSource(CharacterSource* source) {
    if (source_ == source) {
        return;
    }
    QObject::disconnect(sourceWatch_);
    source_ = source;
    if (source_) {
        sourceWatch_ =
            connect(source_, &CharacterSource::requestChanged, this, &SpriteLayer::readSource);
    }
    Q_EMIT sourceChanged();
    readSource();
}

void SpriteLayer::readSource() {
    if (!source_) {
        setRequest({});
        return;
    }
    setSmooth(source_->smooth());
    setRequest(source_->request());
}

void SpriteLayer::setActive(bool active) {
    if (isActive_ == active) {
        return;
    }
    isActive_ = active;
    Q_EMIT isActiveChanged();
    render();
}

void SpriteLayer::setSmooth(bool smooth) {
    if (smooth_ == smooth) {
        return;
    }
    smooth_ = smooth;
    Q_EMIT smoothChanged();
    update();
}

void SpriteLayer::setReduceMotion(bool reduce) {
    if (reduceMotion_ == reduce) {
        return;
    }
    reduceMotion_ = reduce;
    Q_EMIT reduceMotionChanged();
    refreshLiveness();
}

double SpriteLayer::displayScale() const {
    if (!window_) {
        return 2;
    }
    const QScreen* screen = window_->screen();
    return screen ? screen->devicePixelRatio() : window_->devicePixelRatio();
}

void SpriteLayer::setRequest(SpriteRequest request) {
    request_ = std::move(request);
    render();
}

long long SpriteLayer::timerFires() {
    return fires.load();
}

void SpriteLayer::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged) {
        refreshLiveness();
    }
}

void SpriteLayer::followWindow(QQuickWindow* window) {
    if (window_ == window && (window || windowWatches_.empty())) {
        refreshLiveness();
        return;
    }
    if (window_) {
        window_->removeEventFilter(this);
    }
    for (const auto& watch : windowWatches_) {
        QObject::disconnect(watch);
    }
    windowWatches_.clear();
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        const auto refresh = [this] { refreshLiveness(); };
        windowWatches_.push_back(connect(window_, &QWindow::visibleChanged, this, refresh));
        windowWatches_.push_back(connect(window_, &QWindow::activeChanged, this, refresh));
        windowWatches_.push_back(connect(window_, &QWindow::screenChanged, this,
                                         [this] { Q_EMIT displayScaleChanged(); }));
    }
    Q_EMIT displayScaleChanged();
    refreshLiveness();
}

bool SpriteLayer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Show:
        case QEvent::Hide:
        // A window may become the active one after it was shown and exposed;
        // a background window's companion rests only while it is inactive.
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::DynamicPropertyChange:
            // Read once the window has taken the change in.
            QMetaObject::invokeMethod(this, &SpriteLayer::refreshLiveness, Qt::QueuedConnection);
            break;
        default:
            break;
    }
    return QQuickItem::eventFilter(watched, event);
}

void SpriteLayer::refreshLiveness() {
    const auto facts = CompanionWindowFacts::of(window_);
    const bool live = facts && facts->allowsMotion() && isVisible() && !reduceMotion_;
    if (live == isLive_) {
        return;
    }
    isLive_ = live;
    Q_EMIT isLiveChanged();
    render();
}

void SpriteLayer::render() {
    if (!request_) {
        return;
    }
    const bool effective = isActive_ && isLive_;
    const bool sameToken = appliedToken_ && *appliedToken_ == request_->token;
    if (sameToken && appliedActive_ == effective) {
        return;
    }
    if (!sameToken) {
        ++generation_;
    }
    appliedToken_ = request_->token;
    appliedActive_ = effective;
    playing_ = request_;
    const auto& intro = playing_->intro;
    const auto& main = playing_->main;
    const bool introPlays = effective && !sameToken && !intro.isEmpty() && intro.duration > 0;
    stop();
    stripStart_ = MainActor::current().now();
    pass_ = 0;
    if (introPlays) {
        show(true, 0);
    } else {
        show(false, main.isEmpty() ? -1 : 0);
    }
    if (!sameToken) {
        // Another clip shown at the same place in its strip is still another
        // picture: a still thumbnail switching character never moves off
        // frame 0.
        update();
    }
    if (effective) {
        arm();
    }
}

void SpriteLayer::stop() {
    timer_.cancel();
}

void SpriteLayer::show(bool intro, int frame) {
    if (inIntro_ == intro && frame_ == frame) {
        return;
    }
    inIntro_ = intro;
    frame_ = frame;
    Q_EMIT currentFrameChanged();
    update();
}

std::optional<double> SpriteLayer::nextDue() const {
    const auto& main = playing_->main;
    if (inIntro_) {
        const auto& intro = playing_->intro;
        const auto next = static_cast<std::size_t>(frame_ + 1);
        return next < intro.frames.size() ? intro.keyTimes[next] * intro.duration : intro.duration;
    }
    if (main.frames.size() >= 2 && main.duration > 0 && frame_ >= 0) {
        const auto next = static_cast<std::size_t>(frame_ + 1);
        if (next < main.frames.size()) {
            return (pass_ + main.keyTimes[next]) * main.duration;
        }
        if (playing_->loops) {
            return (pass_ + 1) * main.duration;
        }
    }
    return std::nullopt;
}

void SpriteLayer::arm() {
    const auto due = nextDue();
    if (!due) {
        return;
    }
    auto& actor = MainActor::current();
    const auto now = actor.now();
    // On a beat, and never sooner than the next one: frames closer together
    // than a display could show are passed over, not woken for one by one.
    const auto at =
        std::max(onBeat(stripStart_ + seconds(*due)), onBeat(now) + seconds(minimumWait));
    timer_ = actor.after(at - now, [this] { advance(); });
}

bool SpriteLayer::step() {
    const auto& main = playing_->main;
    if (inIntro_) {
        if (static_cast<std::size_t>(frame_ + 1) < playing_->intro.frames.size()) {
            show(true, frame_ + 1);
        } else if (main.isEmpty()) {
            // Nothing after the intro: its last frame stays.
            return false;
        } else {
            // The main strip begins exactly as the intro ends.
            stripStart_ += seconds(playing_->intro.duration);
            pass_ = 0;
            show(false, 0);
        }
    } else if (static_cast<std::size_t>(frame_ + 1) < main.frames.size()) {
        show(false, frame_ + 1);
    } else {
        ++pass_;
        show(false, 0);
    }
    return true;
}

void SpriteLayer::advance() {
    ++fires;
    if (!step()) {
        return;
    }
    // A late wake-up (a busy main thread, a machine that slept) shows the
    // frame due now instead of every frame it missed.
    const auto now = MainActor::current().now();
    const auto& main = playing_->main;
    if (!inIntro_ && playing_->loops && main.duration > 0) {
        const double elapsed = std::chrono::duration<double>(now - stripStart_).count();
        const int passes = static_cast<int>(std::min(elapsed / main.duration, 1e9));
        if (passes > pass_) {
            pass_ = passes;
            show(false, 0);
        }
    }
    const std::size_t limit = playing_->intro.frames.size() + 2 * main.frames.size() + 2;
    for (std::size_t steps = 0; steps < limit; ++steps) {
        const auto due = nextDue();
        if (!due || stripStart_ + seconds(*due) > now || !step()) {
            break;
        }
    }
    arm();
}

std::optional<QImage> SpriteLayer::shownFrame() const {
    if (!playing_ || frame_ < 0) {
        return std::nullopt;
    }
    const auto& frames = inIntro_ ? playing_->intro.frames : playing_->main.frames;
    if (static_cast<std::size_t>(frame_) >= frames.size()) {
        return std::nullopt;
    }
    return frames[static_cast<std::size_t>(frame_)];
}

QSGNode* SpriteLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const auto frame = shownFrame();
    if (!frame || frame->isNull() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<SpriteNode*>(old);
    if (!node) {
        node = new SpriteNode(window()->createImageNode());
    }
    QSGImageNode* image = node->image();
    image->setTexture(node->texture(window(), generation_, *frame));
    image->setOwnsTexture(false);
    const auto filtering = smooth_ ? QSGTexture::Linear : QSGTexture::Nearest;
    image->setFiltering(filtering);
    image->setMipmapFiltering(QSGTexture::None);
    // Scaled to fit the bounds with its aspect kept, centred.
    const QSizeF size = QSizeF(frame->size()).scaled(boundingRect().size(), Qt::KeepAspectRatio);
    image->setRect(
        QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    image->setSourceRect(QRectF(QPointF(0, 0), QSizeF(frame->size())));
    return node;
}

}  // namespace brimlatch
