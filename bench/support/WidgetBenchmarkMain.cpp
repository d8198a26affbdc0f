// The main of benchmark programs that build widgets, on the offscreen platform.
#include "RunBenchmarks.h"

#include <QApplication>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
