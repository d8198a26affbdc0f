// Documents at the agent's limits, for bench/Agent/limits.sh.
//
//   agent_limits_fixture image <out.png> <width> <height>
//       A screenshot of windows, text rows, rules and gradients without a
//       photograph, so that even 16384 x 16384 pixels stay below the
//       agent's 256 MiB input limit.
//   agent_limits_fixture <case> <out.json> <width> <height>
//
// Each case is a document the limits accept for an image of that size and
// that spends as much of one limit as it can:
//   empty        no annotations: decoding, drawing surface and encoding only
//   blurs        50 blurs of radius 48 whose copies fill the memory estimate
//   big-blur     one blur as large as the memory estimate allows
//   fills        filled rectangles covering the drawn-pixel limit
//   big-text     2000-character texts at font size 2000 up to the pixel limit
//   many-texts   5 texts of 2000 characters at font size 24 (all the text allowed)
//   strokes      40 pens of 1000 points, lineWidth 40, across the image
//   spotlights   500 spotlights sharing one dimming layer
//   finish       a crop and a padding-512 shadowed frame at the memory limit
//   over         big-blur and one more blur of the whole image: refused

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

QImage screenshot(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(238, 240, 244));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    painter.setFont(font);
    // Windows of 2400 x 1600 with a title gradient, a sidebar and text rows.
    int seed = 1;
    for (int top = 40; top + 1600 < height; top += 1700) {
        for (int left = 40; left + 2400 < width; left += 2500) {
            const QRect window(left, top, 2400, 1600);
            painter.setPen(QPen(QColor(200, 204, 212), 2));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(window, 14, 14);
            QLinearGradient title(0, top, 0, top + 80);
            title.setColorAt(0, QColor(232, 234, 238));
            title.setColorAt(1, QColor(210, 214, 222));
            painter.fillRect(QRect(left + 2, top + 2, 2396, 78), title);
            painter.fillRect(QRect(left + 2, top + 80, 420, 1518), QColor(244, 245, 248));
            painter.setPen(QColor(40, 44, 52));
            for (int y = top + 130; y < top + 1560; y += 40) {
                seed = seed * 1103515245 + 12345;
                const int words = 6 + (seed >> 16) % 14;
                QString row;
                for (int w = 0; w < words; ++w) {
                    row += QStringLiteral("lorem ipsum dolor sit amet ").mid((w * 7 + seed) % 20 & 15, 6);
                }
                painter.drawText(QPoint(left + 460, y), row);
            }
        }
    }
    return image;
}

QJsonArray rect(double x, double y, double w, double h)
{
    return { x, y, w, h };
}

QString text(int lines, int perLine)
{
    QString t;
    for (int l = 0; l < lines; ++l) {
        for (int c = 0; c < perLine; ++c) {
            t.append(QChar(u'a' + (l * 7 + c) % 26));
        }
        if (l + 1 < lines) {
            t.append(QLatin1Char('\n'));
        }
    }
    return t.left(2000);
}

QJsonArray make(const QString& name, int w, int h, QJsonObject& document)
{
    QJsonArray list;
    const double n = double(w) * h;
    // What the memory estimate leaves for mosaic copies: 1536 MiB less the
    // image, the baseline and the encoder's quarter.
    const double spareBytes = 1536.0 * 1024 * 1024 - 96.0 * 1024 * 1024 - 5 * n;
    if (name == QLatin1String("blurs")) {
        const double side = std::floor(std::sqrt(std::max(0.0, spareBytes) / (4 * 50 + 8)));
        for (int i = 0; i < 50; ++i) {
            list.append(QJsonObject { { "type", "blur" }, { "radius", 48 },
                { "rect",
                    rect(std::fmod(i * 997.0, std::max(1.0, w - side)), std::fmod(i * 613.0, std::max(1.0, h - side)),
                        side - 2, side - 2) } });
        }
    } else if (name == QLatin1String("big-blur") || name == QLatin1String("over")) {
        const double side
            = std::min<double>({ double(w), double(h), std::floor(std::sqrt(std::max(0.0, spareBytes) / 12)) });
        list.append(QJsonObject { { "type", "blur" }, { "radius", 48 }, { "rect", rect(0, 0, side - 2, side - 2) } });
        // Enough whole-image blurs to pass the memory estimate at any size.
        const int more = name == QLatin1String("over") ? int(std::ceil(std::max(0.0, spareBytes) / (4 * n))) + 1 : 0;
        for (int i = 0; i < std::min(more, 400); ++i) {
            list.append(QJsonObject { { "type", "blur" }, { "rect", rect(0, 0, w, h) } });
        }
    } else if (name == QLatin1String("fills")) {
        // Each full-image rect counts a little over the image; four fit.
        for (int i = 0; i < 3; ++i) {
            list.append(QJsonObject {
                { "type", "rect" }, { "fill", true }, { "color", "#3366ff80" }, { "rect", rect(0, 0, w, h) } });
        }
    } else if (name == QLatin1String("big-text")) {
        // 40 lines of 50 characters at 2000 px cover the whole image each.
        const double covered = n;
        // No more than the 10000 characters of text a document may hold.
        const int count = std::min(5, int(std::floor(4 * 16384.0 * 16384.0 / (covered * 1.01))));
        for (int i = 0; i < count; ++i) {
            list.append(QJsonObject { { "type", "text" }, { "at", QJsonArray { i * 500, i * 700 } },
                { "text", text(40, 50) }, { "fontSize", 2000 }, { "color", "#cc0000" } });
        }
    } else if (name == QLatin1String("many-texts")) {
        for (int i = 0; i < 5; ++i) {
            list.append(QJsonObject { { "type", "text" }, { "at", QJsonArray { 0, std::fmod(i * 37.0, h) } },
                { "text", text(1, 2000) }, { "fontSize", 24 } });
        }
    } else if (name == QLatin1String("strokes")) {
        for (int i = 0; i < 40; ++i) {
            QJsonArray points;
            for (int k = 0; k < 1000; ++k) {
                const double y = std::fmod(i * 397.0 + 300 * std::sin(k * 0.1) + 300, h);
                points.append(QJsonArray { int(std::fmod(k * 16.0 + i, w)), int(y) });
            }
            list.append(QJsonObject { { "type", "pen" }, { "points", points }, { "lineWidth", 40 } });
        }
    } else if (name == QLatin1String("spotlights")) {
        for (int i = 0; i < 500; ++i) {
            list.append(QJsonObject { { "type", "spotlight" },
                { "rect", rect(std::fmod(i * 331.0, w - 200), std::fmod(i * 173.0, h - 200), 180, 180) } });
        }
    } else if (name == QLatin1String("finish")) {
        const int cw = w / 2, ch = h / 2;
        document.insert("crop", QJsonArray { w / 4, h / 4, cw, ch });
        document.insert("beautify", QJsonObject { { "preset", "ocean-blue" }, { "padding", 512 }, { "shadow", true } });
        list.append(QJsonObject {
            { "type", "rect" }, { "rect", rect(w / 4 + 100, h / 4 + 100, 800, 600) }, { "lineWidth", 8 } });
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: agent_limits_fixture <case> <out.json> <width> <height>\n");
        return 64;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    if (name == QLatin1String("image")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return screenshot(std::atoi(argv[3]), std::atoi(argv[4])).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    QJsonObject document;
    const QJsonArray annotations = make(name, std::atoi(argv[3]), std::atoi(argv[4]), document);
    if (annotations.isEmpty() && name != QLatin1String("empty")) {
        std::fprintf(stderr, "unknown case %s\n", argv[1]);
        return 64;
    }
    document.insert("annotations", annotations);
    QFile file(QString::fromLocal8Bit(argv[2]));
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Compact);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() ? 0 : 1;
}
