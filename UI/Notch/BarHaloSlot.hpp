// The place over the notch column where a bar announcement's halo plays:
// while the view model plays or withdraws an announcement it shows one halo
// view for it, made when the announcement first shows (with its pictures, the
// marks it lands on and its plan) and torn down when another announcement
// takes over or none shows; in between it forwards pause, queue, urgency,
// withdrawal and bar width, and reports the halo's progress to the model.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

#include <optional>
#include <vector>

#include "Core/Coding/UUID.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Store/AgentGrouping.hpp"
#include "Core/Store/BarAnnouncement.hpp"
#include "UI/Halo/HaloPlan.hpp"
#include "Windows/Geometry/NotchGeometry.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"

namespace brimlatch::halo {

class BarHaloView;

class BarHaloSlot : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::NotchViewModelBridge* viewModel READ viewModel WRITE setViewModel NOTIFY
                   viewModelChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The halo's own size, centred over the column at its top.
    Q_PROPERTY(double haloWidth READ haloWidth NOTIFY viewModelChanged)
    Q_PROPERTY(double haloHeight READ haloHeight NOTIFY viewModelChanged)
    Q_PROPERTY(bool showsHalo READ showsHalo NOTIFY showsHaloChanged)
    // What the halo reads as to assistive technology: the announcement's
    // word and folder ("" while none plays).
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY showsHaloChanged)

  public:
    explicit BarHaloSlot(QQuickItem* parent = nullptr);
    ~BarHaloSlot() override;

    NotchViewModelBridge* viewModel() const { return viewModel_; }
    void setViewModel(NotchViewModelBridge* viewModel);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduceMotion);
    double haloWidth() const;
    double haloHeight() const;
    bool showsHalo() const { return view_ != nullptr; }
    QString accessibleName() const { return accessibleName_; }
    BarHaloView* view() const { return view_; }

    /// The halo's size for a bar: the housing and 150 points each side plus
    /// 24 of margin, and the bar, the body's drop, the chin and a margin.
    /// The gap the halo's outline goes around (NotchGeometry::haloGap).
    static double gap(const NotchGeometry& geometry, double collapsedWidth);
    static double width(const NotchGeometry& geometry, double collapsedWidth = 0);
    static double height(const NotchGeometry& geometry);
    /// The waiting badges of the announced brands on the resting bar, in the
    /// halo's space and the brands' order; a brand without a badge has none.
    static std::vector<Rect> pills(const std::vector<AgentGroup>& groups,
                                   const std::vector<std::optional<AgentBrand>>& brands,
                                   double haloWidth, double restWidth, double barHeight);
    /// The halo's plan inputs for an announcement on this bar.
    static HaloPlan::Setup setup(const NotchGeometry& geometry, double restWidth,
                                 std::vector<Rect> pills, std::optional<HaloPlan::LineMetrics> line,
                                 latch::MotionSpeed speed, bool reduceMotion,
                                 std::optional<HaloPlan::BarGrowth> growth);

  Q_SIGNALS:
    void viewModelChanged();
    void reduceMotionChanged();
    void showsHaloChanged();

  protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

  private:
    void refresh();
    void make(const BarAnnouncement& announcement);
    void forward();
    void drop();
    void place();

    QPointer<NotchViewModelBridge> viewModel_;
    bool reduceMotion_ = false;
    BarHaloView* view_ = nullptr;
    /// The collapsed bar's width when the playing halo started.
    double playedWidth_ = 0;
    std::optional<UUID> shownID_;
    QString accessibleName_;
    Connection modelChanges_;
};

}  // namespace brimlatch::halo
