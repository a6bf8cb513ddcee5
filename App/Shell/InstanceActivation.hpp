// A second launch is the user asking for the application: the running copy
// listens on a socket beside its instance lock, and a second copy asks it
// there to open its panel under the pointer before quitting.
#pragma once

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace brimlatch {

class InstanceActivation : public QObject {
  public:
    /// "instance.sock" in the runtime folder.
    static std::filesystem::path defaultSocket();

    /// Listens on `socket`, replacing what is there: only the holder of the
    /// instance lock creates one. `open` runs on the main thread for each
    /// request from a process of this user, and says whether a panel opened.
    explicit InstanceActivation(std::function<bool()> open,
                                const std::filesystem::path& socket = defaultSocket());
    ~InstanceActivation() override;
    InstanceActivation(const InstanceActivation&) = delete;
    InstanceActivation& operator=(const InstanceActivation&) = delete;
    bool isListening() const { return listener_ >= 0; }

    enum class Answer { opened, notOpened, noAnswer };
    /// From a second copy: asks the running one to open its panel, waiting
    /// at most `limit` for each step. A copy still starting on a busy machine
    /// can take seconds to get to the question.
    static Answer ask(const std::filesystem::path& socket = defaultSocket(),
                      std::chrono::milliseconds limit = std::chrono::seconds(5));

  private:
    struct Peer;
    void accept();
    void read(int fd);
    void drop(int fd);

    std::function<bool()> open_;
    std::filesystem::path path_;
    int listener_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::map<int, std::unique_ptr<Peer>> peers_;
};

}  // namespace brimlatch
