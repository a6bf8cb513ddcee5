// What of a panel window counts as its interface as it is drawn: the frames
// its surfaces have on the frame being drawn, and the popups it shows. One
// per window, filled by the PanelRegion items inside it; the window's owner
// turns it into the region that takes clicks and, when the user presses
// anywhere else, asks the popups to close.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <vector>

class QQuickWindow;

namespace brimlatch::latch {

class PanelRegion;

class PanelRegions : public QObject {
    Q_OBJECT

  public:
    /// The window's regions, made on first use and owned by the window.
    static PanelRegions* of(QQuickWindow* window);

    /// The drawn frames, in window coordinates.
    std::vector<QRectF> surfaces() const;
    std::vector<QRectF> popups() const;
    bool hasPopups() const;

    /// Asks every popup shown in the window to close; with `sparingShared`,
    /// all but those of the picker state every panel shares (the press was
    /// on another panel of the application, which handles it).
    void dismissPopups(bool sparingShared = false);

  Q_SIGNALS:
    void surfacesChanged();
    void popupsChanged();

  private:
    friend class PanelRegion;
    explicit PanelRegions(QQuickWindow* window);

    /// The region's frame as drawn now; nothing while it is not shown.
    void report(PanelRegion* region, bool popup, const QRectF* frame);

    struct Entry {
        QPointer<PanelRegion> region;
        bool popup = false;
        QRectF frame;
    };
    QHash<const PanelRegion*, Entry> entries_;
};

}  // namespace brimlatch::latch
