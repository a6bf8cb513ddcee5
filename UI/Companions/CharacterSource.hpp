// The clip of one character in one mood, made ready for the sprite layer:
// the intro and main film strips and the token that restarts them. Follows
// its inputs; the clip is rebuilt only when the character, the mood, the
// art size or the brevity changes.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <QRectF>
#include <QString>

#include <optional>

#include "Characters/Companions/CharacterClip.hpp"
#include "UI/Companions/SpriteLayer.hpp"

namespace brimlatch {

class CharacterSource : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // A character of the bundled catalogue, by its exact id.
    Q_PROPERTY(QString characterId READ characterId WRITE setCharacterId NOTIFY inputsChanged)
    // A mood's raw value ("resting", "alert", ...).
    Q_PROPERTY(QString mood READ mood WRITE setMood NOTIFY inputsChanged)
    Q_PROPERTY(double box READ box WRITE setBox NOTIFY inputsChanged)
    Q_PROPERTY(int restartKey READ restartKey WRITE setRestartKey NOTIFY inputsChanged)
    Q_PROPERTY(bool brief READ brief WRITE setBrief NOTIFY inputsChanged)
    Q_PROPERTY(double displayScale READ displayScale WRITE setDisplayScale NOTIFY inputsChanged)
    // The manifest's scale (1 when absent) and smoothness.
    Q_PROPERTY(double scale READ scale NOTIFY requestChanged)
    Q_PROPERTY(bool smooth READ smooth NOTIFY requestChanged)
    Q_PROPERTY(bool hasClip READ hasClip NOTIFY requestChanged)
    Q_PROPERTY(bool isLarge READ isLarge NOTIFY requestChanged)
    Q_PROPERTY(QString token READ token NOTIFY requestChanged)

  public:
    explicit CharacterSource(QObject* parent = nullptr);

    QString characterId() const { return characterId_; }
    void setCharacterId(const QString& id);
    QString mood() const { return mood_; }
    void setMood(const QString& mood);
    double box() const { return box_; }
    void setBox(double box);
    int restartKey() const { return restartKey_; }
    void setRestartKey(int key);
    bool brief() const { return brief_; }
    void setBrief(bool brief);
    double displayScale() const { return displayScale_; }
    void setDisplayScale(double scale);

    double scale() const;
    bool smooth() const;
    bool hasClip() const { return clip_ && clip_->firstFrame().has_value(); }
    bool isLarge() const { return clip_ && clip_->isLarge; }
    QString token() const { return QString::fromStdString(request_.token); }
    /// Empty strips while there is no clip with a frame.
    const SpriteRequest& request() const { return request_; }

    /// Whether the large art would be used: the box, enlarged by the scale
    /// and the display's pixels, shows the normal frames more than a
    /// quarter larger than they are.
    static bool wantsLarge(const NotchCharacter& character, double box, double displayScale);

    void classBegin() override { complete_ = false; }
    void componentComplete() override;

  Q_SIGNALS:
    void inputsChanged();
    void requestChanged();

  private:
    void reload();
    const NotchCharacter* character() const;

    QString characterId_;
    QString mood_ = QStringLiteral("resting");
    double box_ = 32;
    int restartKey_ = 0;
    bool brief_ = false;
    double displayScale_ = 2;
    bool complete_ = true;

    /// What the clip was built from: id, mood, large, brief.
    std::optional<std::tuple<std::string, CharacterMood, bool, bool>> built_;
    std::string contentOf_;
    QRectF content_;
    std::optional<CharacterClip> clip_;
    SpriteRequest request_;
};

}  // namespace brimlatch
