// Prints "ready <x> <y> <width> <height>" once its window is shown, then
// "dropped <path> <width>x<height>" for the first file dropped on it (the
// image size it read from the file, 0x0 when it is no image) and exits.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class DropWindow final : public QWidget {
public:
    DropWindow() { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls()) {
            event->acceptProposedAction();
        }
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        const QList<QUrl> urls = event->mimeData()->urls();
        const QString path = urls.isEmpty() ? QString() : urls.front().toLocalFile();
        const QImage image(path);
        std::printf("dropped %s %dx%d\n", qPrintable(path), image.width(), image.height());
        std::fflush(stdout);
        event->acceptProposedAction();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    void showEvent(QShowEvent*) override
    {
        QTimer::singleShot(300, this, [this] {
            const QRect g = geometry();
            std::printf("ready %d %d %d %d\n", g.x(), g.y(), g.width(), g.height());
            std::fflush(stdout);
        });
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    DropWindow window;
    window.setWindowTitle(QStringLiteral("drop target"));
    window.setGeometry(2400, 200, 500, 400);
    window.show();
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
