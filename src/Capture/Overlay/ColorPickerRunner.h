#pragma once

#include "Handoffs/ColorSampling.h"
#include "Utilities/DeferredDeletes.h"

#include <QColor>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class Pasteboard;
class QScreen;

// Picks one pixel colour anywhere on screen, copies it as "#RRGGBB", records
// it in the colour history and confirms with a toast. At most one sampler
// runs at a time. Main thread only.
class ColorPickerRunner {
public:
    struct Environment {
        std::function<std::unique_ptr<ColorSampling>()> makeSampler;
        Pasteboard* pasteboard = nullptr;
        std::function<void(const QString& hex)> addColorToHistory;
    };
    struct PickResult {
        QColor color;
        QString hex;
    };

    explicit ColorPickerRunner(Environment environment);
    ~ColorPickerRunner();

    // The process-wide runner; the composition root makes it once.
    static void makeShared(Environment environment);
    static ColorPickerRunner& shared();
    static bool hasShared();

    // False, with nothing done, while a sampler runs. The toast goes to the
    // given screen, else the one under the pointer.
    bool run(
        QScreen* screen, std::function<void(const QColor&, const QString&)> onPicked, std::function<void()> onFinished);
    // Ends a running sampler as if the user gave up; its callbacks are not called.
    void cancel();
    bool isSampling() const { return activeColorSampler_ != nullptr; }
    // Whether the last sampler ended less than the given time ago.
    bool endedWithin(qint64 ms) const { return lastEnd_.isValid() && lastEnd_.elapsed() < ms; }

    static PickResult pickResult(const QColor& color);

private:
    void handleResult(ColorSampling* sampler, std::optional<QColor> color, QScreen* screen,
        const std::function<void(const QColor&, const QString&)>& onPicked, const std::function<void()>& onFinished);

    Environment environment_;
    std::unique_ptr<ColorSampling> activeColorSampler_;
    DeferredDeletes<ColorSampling> finishedColorSamplers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QElapsedTimer lastEnd_;
};
