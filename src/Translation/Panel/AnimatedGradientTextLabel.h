#pragma once

#include <QFont>
#include <QWidget>

#include <array>

class QVariantAnimation;

// One line of text painted with a left-to-right colour gradient; while
// animating, a band of colours sweeps across the glyphs every 1.8 s.
class AnimatedGradientTextLabel : public QWidget {
    Q_OBJECT
public:
    using Locations = std::array<double, 5>;
    static constexpr Locations restingLocations { 0, 0.24, 0.48, 0.72, 1.0 };
    static constexpr Locations sweepStartLocations { -0.42, -0.18, 0.04, 0.24, 0.46 };
    static constexpr Locations sweepEndLocations { 0.54, 0.76, 0.96, 1.18, 1.42 };
    static constexpr int sweepDurationMs = 1800;

    explicit AnimatedGradientTextLabel(QWidget* parent = nullptr);
    ~AnimatedGradientTextLabel() override;

    const QString& stringValue() const { return stringValue_; }
    void setStringValue(const QString& text);
    const QFont& labelFont() const { return font_; }
    void setLabelFont(const QFont& font);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    // The gradient's stop positions as a fraction of the width.
    Locations locations() const { return locations_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString stringValue_;
    QFont font_;
    Locations locations_ = restingLocations;
    QVariantAnimation* sweep_ = nullptr;
};
