// One open helper row's steps as the row draws them: the phase of the
// reading, the caption of earlier steps and the last 12 calls.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <string>

#include "Conversation/Model/HelperSteps.hpp"

namespace brimlatch::conversation {

class HelperStepsView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page's row state store")

    // "loading", "ready" or "unavailable".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    // Empty when every call shows.
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QVariantList calls READ calls NOTIFY changed)
    Q_PROPERTY(int reloads READ reloads NOTIFY changed)

  public:
    HelperStepsView(std::optional<std::string> sessionTranscript, std::string callID,
                    QObject* parent = nullptr);

    QString phase() const;
    QString caption() const { return caption_; }
    QVariantList calls() const { return calls_; }
    int reloads() const { return reloads_; }

    Q_INVOKABLE void reload();
    /// Reads again when `activityKey` differs from the one last followed;
    /// the first key only sets it.
    Q_INVOKABLE void follow(const QString& activityKey);

  Q_SIGNALS:
    void changed();

  private:
    void refresh();

    std::unique_ptr<HelperSteps> steps_;
    Connection connection_;
    QString caption_;
    QVariantList calls_;
    int reloads_ = 0;
    std::optional<QString> followed_;
};

}  // namespace brimlatch::conversation
