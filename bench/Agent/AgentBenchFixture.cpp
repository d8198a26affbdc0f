// Fixtures for bench/Agent/run.sh.
//
//   agent_bench_fixture image <out.png> <width> <height>
//       Writes a screenshot-like PNG: flat UI panels, gradients, rows of
//       text, thin rules, and a noisy photo region (deterministic).
//   agent_bench_fixture spec <out.json> <width> <height> [finish]
//       Writes an annotation spec of 50 mixed annotations, five of them
//       blurs of radius 48; with "finish", also a crop and an ocean-blue
//       beautify with padding 512 and a shadow.
//   agent_bench_fixture show <image.png> <ready-file>
//       Shows the image in a frameless window at the top-left of the X
//       screen (run with DISPLAY set to a private server), touches the
//       ready file once the window has been painted, and stays until killed.
//   agent_bench_fixture touch
//       Prints how long writing 256 MiB of freshly allocated memory takes,
//       and writing it again: on some virtual machines the first touch of a
//       page costs far more than the write itself, which dominates the
//       figures of programs that allocate whole images.
//   agent_bench_fixture check <result.json> <width> <height> [<annotations>]
//       Checks an agent result document: "ok" true, "image" of the given
//       size, the PNG named by "out" really of that size, and (when given)
//       the number of annotations drawn. Prints what is wrong, exit 1.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <memory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Small, fixed generator so the fixture is identical on every machine.
struct XorShift {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 32);
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }
};

void drawPhoto(QImage& image, const QRect& area, XorShift& random)
{
    // A smooth colour field (sky over ground) with per-pixel sensor noise, so
    // the area compresses like a photograph rather than like flat UI.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double v = double(y - area.top()) / area.height();
        for (int x = area.left(); x <= area.right(); ++x) {
            const double u = double(x - area.left()) / area.width();
            int r = int(60 + 120 * v + 40 * u);
            int g = int(110 + 60 * (1 - v) + 30 * u * v);
            int b = int(200 - 140 * v);
            const int noise = int(random.next() % 49) - 24;
            r = qBound(0, r + noise, 255);
            g = qBound(0, g + noise / 2 + int(random.next() % 9) - 4, 255);
            b = qBound(0, b + noise, 255);
            line[x] = qRgb(r, g, b);
        }
    }
}

void drawTextRows(QPainter& painter, const QRect& area, int fontPx, XorShift& random)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(fontPx);
    painter.setFont(font);
    painter.setPen(QColor(40, 44, 52));
    const int lineHeight = fontPx * 3 / 2;
    for (int y = area.top() + lineHeight; y < area.bottom(); y += lineHeight) {
        QString row;
        const int words = random.range(6, 18);
        for (int w = 0; w < words; ++w) {
            const int letters = random.range(2, 10);
            for (int c = 0; c < letters; ++c) {
                row.append(QChar(u'a' + random.range(0, 25)));
            }
            row.append(QLatin1Char(' '));
        }
        painter.drawText(QPoint(area.left(), y), row);
    }
}

QImage makeScreenshot(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(246, 247, 249));
    XorShift random;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Title bar with a gradient, tool strip, sidebar: flat and graded UI areas.
    QLinearGradient title(0, 0, 0, 120);
    title.setColorAt(0, QColor(232, 234, 238));
    title.setColorAt(1, QColor(208, 212, 220));
    painter.fillRect(QRect(0, 0, width, 120), title);
    painter.fillRect(QRect(0, 120, width, 90), QColor(250, 250, 252));
    painter.fillRect(QRect(0, 210, width / 6, height - 210), QColor(236, 238, 242));
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(QColor(i == 0 ? 0xff5f57 : i == 1 ? 0xfebc2e : 0x28c840));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(50 + i * 60, 60), 18, 18);
    }
    for (int i = 0; i < 14; ++i) {
        painter.setBrush(QColor(200, 205, 215));
        painter.drawRoundedRect(QRect(40 + i * 110, 140, 80, 50), 10, 10);
    }
    drawTextRows(painter, QRect(40, 240, width / 6 - 80, height - 300), 30, random);

    // Main column: headings, paragraphs, a banner gradient, rules.
    const int left = width / 6 + 80;
    QLinearGradient banner(left, 0, width - 80, 0);
    banner.setColorAt(0, QColor(38, 99, 235));
    banner.setColorAt(1, QColor(147, 51, 234));
    painter.fillRect(QRect(left, 260, width - left - 80, 360), banner);
    drawTextRows(painter, QRect(left, 680, width / 2 - left, 1400), 34, random);
    painter.setPen(QPen(QColor(210, 214, 222), 3));
    for (int y = 2150; y < height - 100; y += 180) {
        painter.drawLine(left, y, width / 2 - 60, y);
    }
    drawTextRows(painter, QRect(left, 2160, width / 2 - left, height - 2260), 28, random);

    // Cards with buttons and a radial highlight on the right.
    for (int i = 0; i < 4; ++i) {
        const QRect card(width / 2 + 40, 680 + i * 260, width / 2 - 120, 220);
        painter.setPen(QPen(QColor(220, 223, 230), 2));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(card, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(37, 99, 235));
        painter.drawRoundedRect(QRect(card.right() - 300, card.top() + 70, 240, 80), 12, 12);
        drawTextRows(painter, card.adjusted(30, 10, -360, -20), 30, random);
    }
    painter.end();

    drawPhoto(image, QRect(width / 2 + 40, 1760, width / 2 - 120, height - 1860), random);
    return image;
}

QJsonArray point(double x, double y)
{
    return { x, y };
}
QJsonArray rect(double x, double y, double w, double h)
{
    return { x, y, w, h };
}

QJsonObject makeSpec(int width, int height, bool finish)
{
    const double w = width;
    const double h = height;
    QJsonArray annotations;
    const QStringList colors = { QStringLiteral("#FF3B30"), QStringLiteral("#007AFF"), QStringLiteral("#34C759"),
        QStringLiteral("#FF9500"), QStringLiteral("#AF52DE") };
    // Five blurs of radius 48 over text and the photo region.
    for (int i = 0; i < 5; ++i) {
        annotations.append(QJsonObject { { "type", "blur" },
            { "rect", rect(w * (0.18 + 0.15 * i), h * (0.2 + 0.1 * (i % 3)), w * 0.12, h * 0.12) }, { "radius", 48 } });
    }
    for (int i = 0; i < 8; ++i) {
        QJsonObject a { { "type", "rect" }, { "rect", rect(w * 0.05 + i * w * 0.11, h * 0.55, w * 0.08, h * 0.1) },
            { "color", colors[i % 5] }, { "lineWidth", 4 + i } };
        if (i % 3 == 0) {
            a.insert("fill", true);
        }
        annotations.append(a);
    }
    for (int i = 0; i < 5; ++i) {
        annotations.append(
            QJsonObject { { "type", "ellipse" }, { "rect", rect(w * (0.1 + 0.17 * i), h * 0.7, w * 0.1, h * 0.08) },
                { "color", colors[i] }, { "lineWidth", 6 } });
    }
    for (int i = 0; i < 8; ++i) {
        annotations.append(QJsonObject { { "type", "arrow" }, { "from", point(w * 0.05 + i * w * 0.1, h * 0.95) },
            { "to", point(w * 0.1 + i * w * 0.1, h * 0.82) }, { "color", colors[i % 5] }, { "lineWidth", 8 } });
    }
    for (int i = 0; i < 4; ++i) {
        annotations.append(QJsonObject { { "type", "line" }, { "from", point(w * 0.6, h * (0.05 + 0.03 * i)) },
            { "to", point(w * 0.95, h * (0.08 + 0.03 * i)) }, { "color", colors[i] }, { "lineWidth", 5 } });
    }
    for (int i = 0; i < 6; ++i) {
        annotations.append(QJsonObject { { "type", "text" }, { "at", point(w * (0.05 + 0.15 * i), h * 0.45) },
            { "text", QStringLiteral("Note %1: check this").arg(i + 1) }, { "color", colors[i % 5] },
            { "fontSize", 48 } });
    }
    for (int i = 0; i < 5; ++i) {
        annotations.append(QJsonObject { { "type", "number" }, { "center", point(w * (0.3 + 0.12 * i), h * 0.12) },
            { "number", i + 1 }, { "color", colors[i] } });
    }
    annotations.append(QJsonObject { { "type", "mosaic" }, { "rect", rect(w * 0.02, h * 0.3, w * 0.1, h * 0.1) } });
    annotations.append(QJsonObject {
        { "type", "mosaic" }, { "rect", rect(w * 0.7, h * 0.6, w * 0.15, h * 0.15) }, { "blockSize", 24 } });
    annotations.append(QJsonObject { { "type", "spotlight" }, { "rect", rect(w * 0.2, h * 0.5, w * 0.3, h * 0.3) } });
    annotations.append(QJsonObject { { "type", "spotlight" }, { "rect", rect(w * 0.6, h * 0.2, w * 0.2, h * 0.2) } });
    annotations.append(QJsonObject { { "type", "magnifier" }, { "center", point(w * 0.85, h * 0.3) },
        { "source", point(w * 0.4, h * 0.3) }, { "radius", 160 }, { "zoom", 2 } });
    annotations.append(QJsonObject { { "type", "magnifier" }, { "center", point(w * 0.15, h * 0.15) },
        { "source", point(w * 0.75, h * 0.8) }, { "radius", 200 }, { "zoom", 3 } });
    for (int i = 0; i < 2; ++i) {
        QJsonArray points;
        for (int k = 0; k < 40; ++k) {
            points.append(point(w * (0.1 + 0.4 * i) + k * 30, h * 0.9 - (k % 7) * 25));
        }
        annotations.append(
            QJsonObject { { "type", "pen" }, { "points", points }, { "color", colors[i] }, { "lineWidth", 6 } });
    }
    annotations.append(QJsonObject { { "type", "marker" },
        { "points", QJsonArray { point(w * 0.2, h * 0.33), point(w * 0.45, h * 0.33) } }, { "color", "#FFE600" },
        { "lineWidth", 40 } });

    QJsonObject spec { { "version", 1 }, { "imageSize", QJsonArray { width, height } }, { "coordinateSpace", "pixels" },
        { "origin", "top-left" }, { "annotations", annotations } };
    if (finish) {
        spec.insert("crop", QJsonArray { 400, 300, width - 800, height - 600 });
        spec.insert("beautify", QJsonObject { { "preset", "ocean-blue" }, { "padding", 512 }, { "shadow", true } });
    }
    return spec;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

class ImageWindow : public QRasterWindow {
public:
    ImageWindow(QImage image, QString readyPath)
        : image_(std::move(image))
        , readyPath_(std::move(readyPath))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).drawImage(0, 0, image_);
        if (!announced_) {
            announced_ = true;
            // Let the server finish the first frame before the capture starts.
            QTimer::singleShot(300, this, [this] { writeFile(readyPath_, "ready\n"); });
        }
    }

private:
    QImage image_;
    QString readyPath_;
    bool announced_ = false;
};

int check(const QString& resultPath, int width, int height, int annotations)
{
    QFile file(resultPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "check: no result document %s\n", qPrintable(resultPath));
        return 1;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        std::fprintf(stderr, "check: result is not a JSON object (%s)\n", qPrintable(error.errorString()));
        return 1;
    }
    const QJsonObject result = document.object();
    QStringList faults;
    if (result.value("ok") != QJsonValue(true)) {
        faults << QStringLiteral("ok is not true");
    }
    const QJsonObject image = result.value("image").toObject();
    if (image.value("width").toInt(-1) != width || image.value("height").toInt(-1) != height) {
        faults << QStringLiteral("image is %1x%2, expected %3x%4")
                      .arg(image.value("width").toInt(-1))
                      .arg(image.value("height").toInt(-1))
                      .arg(width)
                      .arg(height);
    }
    const QSize written = QImageReader(result.value("out").toString()).size();
    if (written != QSize(width, height)) {
        faults << QStringLiteral("written PNG %1 is %2x%3")
                      .arg(result.value("out").toString())
                      .arg(written.width())
                      .arg(written.height());
    }
    if (annotations >= 0 && result.value("annotations").toInt(-1) != annotations) {
        faults << QStringLiteral("annotations is %1, expected %2")
                      .arg(result.value("annotations").toInt(-1))
                      .arg(annotations);
    }
    for (const QString& fault : faults) {
        std::fprintf(stderr, "check: %s\n", qPrintable(fault));
    }
    return faults.isEmpty() ? 0 : 1;
}

int touch()
{
    constexpr std::size_t bytes = std::size_t(256) << 20;
    const std::unique_ptr<char[]> block(new char[bytes]);
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    std::memset(block.get(), 1, bytes);
    const auto t1 = Clock::now();
    std::memset(block.get(), 2, bytes);
    const auto t2 = Clock::now();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // Reading a byte back keeps the writes from being optimised away.
    std::printf("%.0f %.0f %d\n", ms(t1 - t0), ms(t2 - t1), int(block[bytes / 2]));
    return 0;
}

int usage()
{
    std::fprintf(stderr,
        "usage: agent_bench_fixture image <out.png> <w> <h> | spec <out.json> <w> <h> [finish] | "
        "show <image.png> <ready-file> | touch | check <result.json> <w> <h> [annotations]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "touch") == 0) {
        return touch();
    }
    if (argc < 4) {
        return usage();
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    if (mode != QLatin1String("show")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Keep the benchmark's output to its own lines (no runtime-dir notes).
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qPrintable(message));
            }
        });
    }
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("image") && argc == 5) {
        const QImage image = makeScreenshot(std::atoi(argv[3]), std::atoi(argv[4]));
        return image.save(out, "PNG") ? 0 : 1;
    }
    if (mode == QLatin1String("spec") && (argc == 5 || argc == 6)) {
        const bool finish = argc == 6 && QByteArray(argv[5]) == "finish";
        const QJsonObject spec = makeSpec(std::atoi(argv[3]), std::atoi(argv[4]), finish);
        return writeFile(out, QJsonDocument(spec).toJson()) ? 0 : 1;
    }
    if (mode == QLatin1String("check") && (argc == 5 || argc == 6)) {
        return check(out, std::atoi(argv[3]), std::atoi(argv[4]), argc == 6 ? std::atoi(argv[5]) : -1);
    }
    if (mode == QLatin1String("show")) {
        QImage image(out);
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        ImageWindow window(image, QString::fromLocal8Bit(argv[3]));
        window.setFlags(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, image.width(), image.height());
        window.show();
        return app.exec();
    }
    return usage();
}
