// The plan review card with a hostile plan: 5 000 lines of raw HTML, images,
// links and list items. Times, over several runs, building the card's one
// text document from the plan (blocks read, document written and laid out
// at the card's width); the whole card made with the plan until its box has
// its height (the goal: 300 ms); and the first frame that draws it. Prints
// the median and the worst of each; fails when the card's median build
// passes the goal.
//
//     plan_card_build [runs]      (default 7; offscreen, needs no display)
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextDocument>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Core/Payload/PlanMarkdown.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Requests/PlanText.hpp"

Q_IMPORT_QML_PLUGIN(Brimlatch_LatchPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_TextEntryPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_BridgePlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_RequestsPlugin)

namespace {

using namespace brimlatch;

constexpr double goalMs = 300;

std::string hostilePlan() {
    std::string plan = "# <h1>The plan</h1>\n";
    for (int i = 0; i < 5000; ++i) {
        switch (i % 5) {
            case 0:
                plan += "<img src=\"http://example.com/" + std::to_string(i) +
                        ".png\" onerror=\"x()\"> <script>alert(1)</script>\n";
                break;
            case 1:
                plan += "![pixel](http://example.com/p.png) and [a link](https://example.com/" +
                        std::to_string(i) + ") with **bold** and `code`\n";
                break;
            case 2:
                plan += std::to_string(i) + ". <b>step</b> &amp; <a href=\"file:///etc\">x</a>\n";
                break;
            case 3:
                plan += "- <iframe src=\"http://example.com\"></iframe> <style>*{}</style>\n";
                break;
            default:
                plan += "## Part " + std::to_string(i) + " <table><tr><td>cell</td></tr>\n";
                break;
        }
    }
    return plan;
}

/// The item named `name` anywhere below `item` in the item tree.
QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

struct Figures {
    double median;
    double worst;
};

Figures figures(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

constexpr const char* scene = R"(
import QtQuick
import Brimlatch.Latch
import Brimlatch.Requests
Item {
    property string planText
    width: 620; height: 420
    Latch.panelContentWidth: 620
    PlanCard {
        objectName: "card"; width: parent.width; sessionID: "claude:bench"; requestID: "r"
        plan: parent.planText
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string plan = hostilePlan();
    const QString planText = QString::fromStdString(plan);

    // The document alone: blocks read, written and laid out at the box's width.
    std::vector<double> documentTimes;
    for (int run = 0; run < runs; ++run) {
        QTextDocument document;
        const int m = requests::PlanText::magnificationFor(1.0);
        QElapsedTimer timer;
        timer.start();
        const auto blocks = PlanMarkdown::blocks(plan);
        requests::PlanText::write(document, blocks, 1.0, m, latch::Palette::text3());
        document.setTextWidth(600.0 * m);
        (void)document.size();
        documentTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // The whole card made with the plan in a window, until it is laid out.
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData(scene, QUrl("qrc:/PlanCardBench.qml"));
    std::vector<double> cardTimes;
    std::vector<double> frameTimes;
    for (int run = 0; run < runs; ++run) {
        QQuickWindow window;
        window.resize(620, 420);
        window.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{"planText", planText}})));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 2;
        }
        root->setParentItem(window.contentItem());
        QQuickItem* edit = itemNamed(root.get(), "planText");
        edit->property("textDocument").value<QQuickTextDocument*>()->textDocument()->size();
        QQuickItem* box = itemNamed(root.get(), "planBox");
        const double built = double(timer.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        frameTimes.push_back(double(timer.nsecsElapsed()) / 1e6 - built);
        if (box->height() != 260) {
            std::fprintf(stderr, "the plan box is %.1f high, not 260\n", box->height());
            return 1;
        }
        cardTimes.push_back(built);
    }

    const Figures document = figures(documentTimes);
    const Figures card = figures(cardTimes);
    const Figures frame = figures(frameTimes);
    std::printf("plan of 5000 hostile lines (%zu bytes), %d runs\n", plan.size(), runs);
    std::printf("  document built and laid out: median %.1f ms, worst %.1f ms\n", document.median,
                document.worst);
    std::printf("  card built with the plan:     median %.1f ms, worst %.1f ms (goal %.0f ms)\n",
                card.median, card.worst, goalMs);
    std::printf("  its first frame drawn:        median %.1f ms, worst %.1f ms\n", frame.median,
                frame.worst);
    return card.median <= goalMs ? 0 : 1;
}
