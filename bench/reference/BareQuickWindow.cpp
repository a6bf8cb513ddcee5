// The floor under the application's start-up: an empty Qt Quick window
// that draws what the collapsed bar's first frame draws (one rounded shape)
// in a window of the panel's size. The start-up benchmark times it the same
// way as the application, so the application's own share can be told from
// what loading Qt Quick and the OpenGL driver takes on the machine.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setColor(Qt::transparent);
    view.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QQmlComponent bar(view.engine());
    bar.setData(
        "import QtQuick\nRectangle { x: 392; width: 56; height: 32; radius: 10; color: 'black' }",
        QUrl());
    auto* item = qobject_cast<QQuickItem*>(bar.create());
    if (!item) {
        return 1;
    }
    item->setParentItem(view.contentItem());
    view.resize(840, 792);
    view.show();
    return QGuiApplication::exec();
}
