// What the prompt-cache chip says and how it is coloured, by the cache's
// state: warm, cooling soon (the last stretch of its life) or cold. The chip
// reads its state at the later of the card's clock and the current time, so
// a clock that lags never makes an expired cache look warm.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include <string>

#include "Core/Session/PromptCache.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {
struct Session;
}

namespace brimlatch::card {

class PromptCacheChipModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Seconds since 1970.
    Q_PROPERTY(double lastRequestAt READ lastRequestAt WRITE setLastRequestAt NOTIFY changed)
    Q_PROPERTY(double ttl READ ttl WRITE setTtl NOTIFY changed)
    Q_PROPERTY(double tokens READ tokensValue WRITE setTokensValue NOTIFY changed)
    // The card's clock, seconds since 1970.
    Q_PROPERTY(double now READ now WRITE setNow NOTIFY changed)

    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    Q_PROPERTY(QColor textColour READ textColour NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)
    Q_PROPERTY(QColor capsuleTint READ capsuleTint NOTIFY changed)
    Q_PROPERTY(double capsuleFill READ capsuleFill NOTIFY changed)

  public:
    enum class Phase { Warm, CoolingSoon, Cold };
    Q_ENUM(Phase)

    using State = PromptCache::State;

    static Phase phaseOf(const State& state);
    static std::string symbol(const State& state);
    static std::string message(const State& state);
    static QColor tint(const State& state);
    static QColor textColor(const State& state);
    /// The tooltip; `current` is the time a cold cache's age is measured to.
    static std::string help(const State& state, const PromptCache& cache, Date current);
    /// Whether the card header shows the closed chip: a cache cooling soon,
    /// on a session that neither works nor has ended.
    static bool shows(const Session& session, Date now);
    /// The later of `now` and the current time.
    static Date effectiveNow(Date now);

    explicit PromptCacheChipModel(QObject* parent = nullptr) : QObject(parent) {}

    double lastRequestAt() const { return cache_.lastRequestAt.unixSeconds(); }
    void setLastRequestAt(double seconds);
    double ttl() const { return cache_.ttl; }
    void setTtl(double ttl);
    qint64 tokens() const { return cache_.tokens; }
    void setTokens(qint64 tokens);
    double tokensValue() const { return static_cast<double>(cache_.tokens); }
    void setTokensValue(double tokens) { setTokens(static_cast<qint64>(tokens)); }
    double now() const { return now_.unixSeconds(); }
    void setNow(double seconds);

    Phase phase() const { return phaseOf(state()); }
    QString symbol() const { return QString::fromStdString(symbol(state())); }
    QString message() const { return QString::fromStdString(message(state())); }
    QColor tint() const { return tint(state()); }
    QColor textColour() const { return textColor(state()); }
    QString help() const;
    QColor capsuleTint() const;
    double capsuleFill() const { return phase() == Phase::CoolingSoon ? 0.13 : 0.07; }

  Q_SIGNALS:
    void changed();

  private:
    State state() const { return cache_.state(effectiveNow(now_)); }

    PromptCache cache_;
    Date now_;
};

}  // namespace brimlatch::card
