// The shared picker state for the views of one area of a panel: what the open
// popup shows, its rows or companion tiles, the companion being chosen, and
// the operations the popups run; the pills read the open id and report their
// bounds through the link this extends. Over the process's one state unless
// given another.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "UI/Pickers/NotchPickerLink.hpp"

namespace brimlatch {

class NotchPickerState;

// The base named in full: the QML type registration finds it by that name.
class NotchPickers : public brimlatch::latch::NotchPickerLink {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(Payload payload READ payload NOTIFY payloadChanged FINAL)
    // A list popup's rows: id, title, isSelected.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY payloadChanged FINAL)
    // A companion grid's choices: id, name.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY payloadChanged FINAL)
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY payloadChanged FINAL)
    // Empty while no companion's choose clip plays.
    Q_PROPERTY(QString choosingID READ choosingID NOTIFY choosingIDChanged FINAL)
    // Counts the popups opened, so that each opening draws its popup anew.
    Q_PROPERTY(int opening READ opening NOTIFY payloadChanged FINAL)

  public:
    enum class Payload { None, List, Companions };
    Q_ENUM(Payload)

    explicit NotchPickers(QObject* parent = nullptr);
    ~NotchPickers() override;

    /// Follows `state` from now on instead; it must outlive this object.
    void setState(NotchPickerState& state);
    NotchPickerState* followedState() const override { return state_; }

    Payload payload() const;
    QVariantList rows() const;
    QVariantList choices() const;
    QString selectedID() const;
    QString choosingID() const;
    int opening() const { return opening_; }

    /// Closes whatever popup is open.
    Q_INVOKABLE void dismiss();
    /// Applies the open list's row at `index`, then closes the popup.
    Q_INVOKABLE void chooseRow(int index);
    /// Chooses a companion from the open grid, whose clip plays `playing`
    /// seconds before the choice takes effect.
    Q_INVOKABLE void chooseCompanion(const QString& id, double playing);

    /// Where a popup of `size` opening upwards from the pill at `anchor`
    /// sits: its bottom 6 points above the pill's top, its trailing edge on
    /// the pill's.
    Q_INVOKABLE QPointF popupOrigin(const QRectF& anchor, const QSizeF& size) const;
    /// The tallest a list popup opening upwards from the pill at `anchor`
    /// may be: the room above the pill less 12 points, and at least 72.
    Q_INVOKABLE double listMaxHeight(const QRectF& anchor) const;

  Q_SIGNALS:
    void payloadChanged();
    void choosingIDChanged();

  private:
    void follow();

    NotchPickerState* state_ = nullptr;
    std::vector<Connection> connections_;
    int opening_ = 0;
};

}  // namespace brimlatch
