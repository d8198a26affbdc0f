// The main of benchmark programs that draw: text and images need a GUI
// application, which runs on the offscreen platform.
#include "RunBenchmarks.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
