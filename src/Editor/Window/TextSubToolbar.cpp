/*
 * Builds the text style bar and keeps its current values. The constructor only stores the seeds,
 * and setup() creates the controls from left to right. Each control's handler updates the stored
 * value where the bar keeps one and then calls the matching callback if it is set. The font menu
 * is made anew for each click, so its ticks follow the current font.
 */
#include "Editor/Window/TextSubToolbar.h"

#include "Editor/Controls/HUDCheckboxButton.h"
#include "Editor/Controls/HUDPopupButton.h"
#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/ClosureMenuItem.h"
#include "UI/AdaptiveSeparatorView.h"
#include "UI/ChromeText.h"
#include "Utilities/EditorStyleDefaults.h"
#include "Utilities/FontCatalog.h"
#include "Utilities/Localizer.h"

#include <QMenu>
#include <QPointer>

#include <cmath>

namespace {

// The left edge of the colour row. preferredWidth and setup both use it, so the width estimate and
// the layout move together.
constexpr double kRowX = 314;

QString strokeTitle()
{
    return Localizer::string(QStringLiteral("textStrokeEffect"));
}

QString calloutTitle()
{
    return Localizer::string(QStringLiteral("textCalloutEffect"));
}

} // namespace

TextSubToolbar::TextSubToolbar(const QRect& frame, Seeds seeds, QWidget* parent)
    : FloatingBarView(frame, parent)
    , colorRow_(std::move(seeds.baseColors), seeds.dynamicColor, seeds.currentColor)
    , currentFontSize_(seeds.currentFontSize)
    , currentFontName_(std::move(seeds.currentFontName))
    , strokeEnabled_(seeds.strokeEnabled)
    , calloutEnabled_(seeds.calloutEnabled)
{
}

// Rounds the text width up and adds 24 for the rest of the checkbox: a title 41.2 wide gives 42 +
// 24 = 66.
double TextSubToolbar::checkboxWidth(const QString& title)
{
    return std::ceil(ChromeText::measure(title, HUDCheckboxButton::labelFont()).width()) + 24;
}

double TextSubToolbar::preferredWidth(const std::optional<QColor>& dynamicColor)
{
    const int n = static_cast<int>(EditorStyleDefaults::paletteColors().size()) + (dynamicColor ? 1 : 0);
    // These gaps repeat the ones setup() leaves after the colour row, so a spacing change there
    // has to be made here too.
    return kRowX + ColorRow::width(n) + 6 + 1 + 8 + checkboxWidth(strokeTitle()) + 8 + checkboxWidth(calloutTitle())
        + 12;
}

QString TextSubToolbar::fontTitle(const std::optional<QString>& fontName)
{
    if (fontName && FontCatalog::isInstalled(*fontName)) {
        return *fontName;
    }
    return Localizer::string(QStringLiteral("textFontSystemDefault"));
}

// Call this once, after construction: each call adds a new set of child widgets. The callbacks are
// looked up when a control fires, so they may be assigned before or after it.
void TextSubToolbar::setup()
{
    const double m = height() / 2.0;
    const int h = height();
    QPointer<TextSubToolbar> bar(this);
    fontButton_ = new HUDPopupButton(QRect(12, qRound(m - 11), 116, 22), this);
    fontButton_->setTitleText(fontTitle(currentFontName_));
    fontButton_->setAccessibleName(Localizer::string(QStringLiteral("textFontLabel")));
    connect(fontButton_, &QAbstractButton::clicked, this, [this] { fontButtonClicked(); });
    new AdaptiveSeparatorView(QRect(136, 6, 1, h - 12), this);

    // Only the slider's start value is clamped. A seed of 8 shows as 10, while currentFontSize_
    // stays 8 until the slider reports a change.
    slider_ = new HUDSlider(
        QRect(146, qRound(m - 12), 150, 24), std::min(100.0, std::max(10.0, currentFontSize_)), 10, 100, this);
    slider_->setContinuous(true);
    slider_->action = [this](HUDSlider& slider) {
        currentFontSize_ = std::max(10.0, std::min(100.0, slider.doubleValue()));
        if (onFontSizeChanged) {
            onFontSizeChanged(currentFontSize_);
        }
    };
    slider_->onEditingBegan = [bar] {
        if (bar && bar->onFontSizeBegan) {
            bar->onFontSizeBegan();
        }
    };
    slider_->onEditingEnded = [bar] {
        if (bar && bar->onFontSizeEnded) {
            bar->onFontSizeEnded();
        }
    };
    new AdaptiveSeparatorView(QRect(304, 6, 1, h - 12), this);

    colorRow_.onColorChanged = [this](const QColor& color) {
        if (onColorChanged) {
            onColorChanged(color);
        }
    };
    double x = colorRow_.build(this, kRowX, m);
    // If build returns 500, the separator goes to 501, x becomes 502 and the first checkbox starts
    // at 510.
    x = x - 5 + 6;
    new AdaptiveSeparatorView(QRect(qRound(x), 6, 1, h - 12), this);
    x += 1;

    strokeCheckbox_ = new HUDCheckboxButton(
        QRect(qRound(x + 8), qRound(m - 10), qRound(checkboxWidth(strokeTitle())), 20), strokeTitle(), this);
    strokeCheckbox_->setChecked(strokeEnabled_);
    connect(strokeCheckbox_, &QAbstractButton::clicked, this, [this](bool on) {
        strokeEnabled_ = on;
        if (onStrokeChanged) {
            onStrokeChanged(on);
        }
    });
    // The + 1 makes up for QRect::right() being one short of the real edge, so the gap is a full
    // 8.
    const int calloutX = strokeCheckbox_->geometry().right() + 1 + 8;
    calloutCheckbox_ = new HUDCheckboxButton(
        QRect(calloutX, qRound(m - 10), qRound(checkboxWidth(calloutTitle())), 20), calloutTitle(), this);
    calloutCheckbox_->setChecked(calloutEnabled_);
    connect(calloutCheckbox_, &QAbstractButton::clicked, this, [this](bool on) {
        calloutEnabled_ = on;
        if (onCalloutChanged) {
            onCalloutChanged(on);
        }
    });
}

// The menu has no parent, so the returned pointer is its sole owner, and the items go with it. The
// item closures hold a guarded pointer and do nothing once the bar is gone.
std::unique_ptr<QMenu> TextSubToolbar::makeFontMenu()
{
    auto menu = std::make_unique<QMenu>();
    QPointer<TextSubToolbar> bar(this);
    auto* system = new ClosureMenuItem(
        Localizer::string(QStringLiteral("textFontSystemDefault")), QString(),
        [bar] {
            if (bar) {
                bar->selectFontName(std::nullopt);
            }
        },
        menu.get());
    system->setCheckable(true);
    // The system entry is ticked only when no name is stored. A stored name that is not among the
    // families leaves every entry unticked.
    system->setChecked(!currentFontName_.has_value());
    menu->addAction(system);
    menu->addSeparator();
    for (const QString& family : FontCatalog::families()) {
        auto* item = new ClosureMenuItem(
            family, QString(),
            [bar, family] {
                if (bar) {
                    bar->selectFontName(family);
                }
            },
            menu.get());
        item->setFont(FontCatalog::previewTitle(family).font);
        item->setCheckable(true);
        item->setChecked(currentFontName_ == family);
        menu->addAction(item);
    }
    return menu;
}

void TextSubToolbar::fontButtonClicked()
{
    const auto menu = makeFontMenu();
    QPointer<TextSubToolbar> bar(this);
    // exec runs its own event loop, during which the bar can be destroyed. The menu is a local and
    // not the bar's child, and the bar is checked again before it is used. The closing callback
    // runs whether or not a font was picked.
    menu->exec(fontButton_->mapToGlobal(QPoint(0, fontButton_->height() + 4)));
    if (bar && bar->onFontMenuClosed) {
        bar->onFontMenuClosed();
    }
}

// Passing nullopt selects the system font. The callback runs even when the name is unchanged.
void TextSubToolbar::selectFontName(const std::optional<QString>& name)
{
    currentFontName_ = name;
    // The button exists only after setup(), but a font may be selected before that.
    if (fontButton_ != nullptr) {
        fontButton_->setTitleText(fontTitle(currentFontName_));
    }
    if (onFontNameChanged) {
        onFontNameChanged(name);
    }
}
