// Whether the panel window that hosts an item is on screen, for views deep in
// a panel (the session list mirrors it into the panel's presence). A panel
// window tells it through its `isOnScreen` property; an item in any other
// window, or in none, counts as visible from the start and never changes.
//     PanelVisibility { id: visibility }
//     ... visibility.isVisible
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QWindow>

namespace brimlatch::latch {

class PanelVisibility : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    // The hosting panel window; null outside a panel.
    Q_PROPERTY(QWindow* panel READ panel NOTIFY panelChanged)

  public:
    explicit PanelVisibility(QQuickItem* parent = nullptr);

    bool isVisible() const { return visible_; }
    QWindow* panel() const { return panel_; }

    /// Whether `window` is a panel window: one that tells `isOnScreen`.
    static bool isPanel(const QWindow* window);

  Q_SIGNALS:
    void isVisibleChanged();
    void panelChanged();

  protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

  private Q_SLOTS:
    void read();

  private:
    void follow(QWindow* window);

    QPointer<QWindow> panel_;
    QMetaObject::Connection watch_;
    bool visible_ = true;
};

}  // namespace brimlatch::latch
