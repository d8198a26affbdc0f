/*
 * Declares a bar whose starting values arrive in one Seeds struct and whose later changes leave
 * through callbacks. The owner constructs it, calls setup() to create the controls, and reads the
 * current values back at any time.
 */
#pragma once

#include "Editor/Window/ColorRow.h"
#include "Editor/Window/FloatingBarView.h"

#include <QColor>

#include <functional>
#include <optional>
#include <vector>

class HUDCheckboxButton;
class HUDPopupButton;
class HUDSlider;
class QMenu;

// The text tool's style bar: font menu, size slider, colour row, outline and
// callout checkboxes.
class TextSubToolbar : public FloatingBarView {
    Q_OBJECT
public:
    // The constructor takes this by value and moves the colours and the font name out of it.
    struct Seeds {
        QColor currentColor;
        double currentFontSize = 20;
        // Empty means the system font. A name that is not installed is kept, though the button
        // then shows the system font's title.
        std::optional<QString> currentFontName;
        bool strokeEnabled = false;
        bool calloutEnabled = false;
        std::optional<QColor> dynamicColor;
        std::vector<QColor> baseColors;
    };

    TextSubToolbar(const QRect& frame, Seeds seeds, QWidget* parent = nullptr);
    // Until this runs, the control accessors below return null.
    void setup();

    static double checkboxWidth(const QString& title);
    // For the editor's palette, plus the picked colour when given.
    static double preferredWidth(const std::optional<QColor>& dynamicColor);
    // The font button's title: the family when installed, else the system font's.
    static QString fontTitle(const std::optional<QString>& fontName);

    const QColor& currentColor() const { return colorRow_.currentColor(); }
    double currentFontSize() const { return currentFontSize_; }
    const std::optional<QString>& currentFontName() const { return currentFontName_; }
    bool strokeEnabled() const { return strokeEnabled_; }
    bool calloutEnabled() const { return calloutEnabled_; }

    HUDPopupButton* fontButton() const { return fontButton_; }
    HUDSlider* slider() const { return slider_; }
    HUDCheckboxButton* strokeCheckbox() const { return strokeCheckbox_; }
    HUDCheckboxButton* calloutCheckbox() const { return calloutCheckbox_; }
    const std::vector<ColorSwatchView*>& colorButtons() const { return colorRow_.colorButtons(); }

    // The font menu as it pops up; the caller runs it.
    std::unique_ptr<QMenu> makeFontMenu();
    // Stores the name, retitles the button if it exists, and reports the change; the font menu's
    // entries come through here too.
    void selectFontName(const std::optional<QString>& name);

    std::function<void(const QColor&)> onColorChanged;
    // Began and ended bracket one slider edit, with size changes reported in between, so an owner
    // can treat a whole drag as one step.
    std::function<void()> onFontSizeBegan;
    std::function<void(double)> onFontSizeChanged;
    std::function<void()> onFontSizeEnded;
    std::function<void(bool)> onStrokeChanged;
    std::function<void(bool)> onCalloutChanged;
    std::function<void(const std::optional<QString>&)> onFontNameChanged;
    // Runs after the menu closes, also when nothing was chosen.
    std::function<void()> onFontMenuClosed;

private:
    void fontButtonClicked();

    ColorRow colorRow_;
    double currentFontSize_;
    std::optional<QString> currentFontName_;
    bool strokeEnabled_;
    bool calloutEnabled_;
    // The controls are children of the bar, which deletes them; these are plain pointers for
    // access.
    HUDPopupButton* fontButton_ = nullptr;
    HUDSlider* slider_ = nullptr;
    HUDCheckboxButton* strokeCheckbox_ = nullptr;
    HUDCheckboxButton* calloutCheckbox_ = nullptr;
};
