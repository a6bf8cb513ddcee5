// What the context chip says and how it is coloured, from a context usage:
// the closed reading ("Context 45%"), the open line of advice, the tone that
// colours the percentage and the capsule, and the tooltip. The card header
// shows its chip only when the context deserves attention or the chip is open.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Session/ContextUsage.hpp"

namespace brimlatch::card {

class ContextChipModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double tokens READ tokensValue WRITE setTokensValue NOTIFY changed)
    Q_PROPERTY(double limit READ limitValue WRITE setLimitValue NOTIFY changed)
    // The token count at which the agent compacts by itself; undefined for
    // the window less 33000.
    Q_PROPERTY(QVariant autoCompactAt READ autoCompactAtValue WRITE setAutoCompactAt NOTIFY changed)

    Q_PROPERTY(QString percentLabel READ percentLabel NOTIFY changed)
    Q_PROPERTY(Tone tone READ tone NOTIFY changed)
    Q_PROPERTY(bool near READ near NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)
    Q_PROPERTY(QColor capsuleTint READ capsuleTint NOTIFY changed)
    // The text2 ink where the chip is drawn, and the percentage's colour.
    Q_PROPERTY(QColor text2 READ text2 WRITE setText2 NOTIFY changed)
    Q_PROPERTY(QColor percentColour READ percentColour NOTIFY changed)
    // Whether the card's context chip is open, and whether the card header
    // shows the chip.
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY changed)
    Q_PROPERTY(bool showsOnHeader READ showsOnHeader NOTIFY changed)
    Q_PROPERTY(double capsuleFill READ capsuleFill NOTIFY changed)

  public:
    enum class Tone { Calm, Near, Over };
    Q_ENUM(Tone)

    /// Tokens the agent keeps free below its window before compacting.
    static constexpr std::int64_t autoCompactReserve = 33000;

    /// `autoCompactAt`, else the window less the reserve.
    static std::int64_t threshold(const ContextUsage& usage,
                                  std::optional<std::int64_t> autoCompactAt = std::nullopt);
    /// Within 85 % of a positive threshold.
    static bool isNear(std::int64_t tokens, std::int64_t threshold);
    static Tone tone(const ContextUsage& usage,
                     std::optional<std::int64_t> autoCompactAt = std::nullopt);
    /// The open line: "auto-compact soon", "compact soon" or "90k of 200k tokens".
    static std::string message(const ContextUsage& usage, bool near);
    /// "Context: 142k of 200k".
    static std::string help(const ContextUsage& usage);
    /// Whether the card header shows the chip: past the sweet spot, near
    /// auto-compaction, or open.
    static bool showsOnHeader(const ContextUsage& usage, bool open);
    /// The percentage's colour: red over the threshold, amber near it, else
    /// the text2 ink given.
    static QColor percentColour(Tone tone, const QColor& text2);

    explicit ContextChipModel(QObject* parent = nullptr) : QObject(parent) {}

    qint64 tokens() const { return usage_.tokens; }
    void setTokens(qint64 tokens);
    qint64 limit() const { return usage_.limit; }
    void setLimit(qint64 limit);
    // QML numbers: whole token counts within a double's exact range.
    double tokensValue() const { return static_cast<double>(usage_.tokens); }
    void setTokensValue(double tokens) { setTokens(static_cast<qint64>(tokens)); }
    double limitValue() const { return static_cast<double>(usage_.limit); }
    void setLimitValue(double limit) { setLimit(static_cast<qint64>(limit)); }
    QVariant autoCompactAtValue() const;
    void setAutoCompactAt(const QVariant& value);

    QString percentLabel() const;
    Tone tone() const { return tone(usage_, autoCompactAt_); }
    bool near() const { return isNear(usage_.tokens, threshold(usage_, autoCompactAt_)); }
    QString message() const;
    QString help() const;
    QColor capsuleTint() const;
    double capsuleFill() const { return near() ? 0.13 : 0.08; }

    QColor text2() const { return text2_; }
    void setText2(const QColor& text2);
    QColor percentColour() const { return percentColour(tone(), text2_); }
    bool open() const { return open_; }
    void setOpen(bool open);
    bool showsOnHeader() const { return showsOnHeader(usage_, open_); }

  Q_SIGNALS:
    void changed();

  private:
    ContextUsage usage_;
    std::optional<std::int64_t> autoCompactAt_;
    QColor text2_;
    bool open_ = false;
};

}  // namespace brimlatch::card
