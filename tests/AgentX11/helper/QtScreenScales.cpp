// Prints the scale Qt gives each screen, by screen name, as JSON: what the
// agent's display scales are checked against.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QJsonObject scales;
    for (const QScreen* screen : QGuiApplication::screens()) {
        scales.insert(screen->name(), screen->devicePixelRatio());
    }
    std::fputs(QJsonDocument(scales).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
