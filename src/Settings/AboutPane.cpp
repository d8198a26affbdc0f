/*
 * Builds the three cards of the settings page and keeps their changing parts in step with the
 * services. Update state flows one way: the update source notifies the observer set in the
 * constructor, and refreshUpdateRow redraws the row from the source's current state. The crash
 * report is looked up when the page is built, but its text is read only when the log is first
 * expanded or refreshed. The cached entry and the loaded flag tie the status line, the text box
 * and the log buttons together, so code that changes one of them has to keep the others matching.
 */
#include "Settings/AboutPane.h"

#include "Platform/Workspace.h"
#include "Settings/HoverButton.h"
#include "Settings/SettingsStyle.h"
#include "Settings/UpdateStatusSource.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The project's pages; the source row shows the first without its scheme.
const QUrl kProjectPage(QStringLiteral("https://morvek.example/vistel"));
const QUrl kFeatureRequest(QStringLiteral("https://morvek.example/vistel/issues/new?template=feature_request.md"));
const QUrl kBugReport(QStringLiteral("https://morvek.example/vistel/issues/new?template=bug_report.md"));

// How long the copy button shows its confirmation, in milliseconds.
constexpr int kCopiedRestoreMs = 1500;
// Fixed, so a long report scrolls inside the box instead of stretching the card.
constexpr int kErrorLogHeight = 220;

// Adding the title and the trailing widget to the layout makes them children of the row, whatever
// parent they had before. The stretch between them pushes them to opposite ends.
QWidget* infoRow(QWidget* parent, QLabel* title, QWidget* trailing)
{
    auto* row = new QWidget(parent);
    row->setFixedHeight(46);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addStretch(1);
    layout->addWidget(trailing);
    return row;
}

} // namespace

// "1.4.0" becomes "v1.4.0". The header and the idle update status both use it, so they show the
// version alike.
QString AboutPane::versionText(const QString& version)
{
    return QStringLiteral("v") + (version.isEmpty() ? QStringLiteral("\u2014") : version);
}

// The cards are built before the observer is set, because refreshUpdateRow writes to a label and a
// button that buildInfoCard creates.
AboutPane::AboutPane(const SettingsServices& services, QWidget* parent)
    : SettingsPane(parent)
    , services_(services)
{
    buildHeaderCard();
    buildInfoCard();
    buildErrorLogCard();
    if (services_.updates) {
        // The update source holds the observer and may outlive this pane. The QPointer turns null
        // when the pane is destroyed, so a late notification does nothing.
        QPointer<AboutPane> self(this);
        services_.updates->setObserver([self] {
            if (self) {
                self->refreshUpdateRow();
            }
        });
    }
}

void AboutPane::buildHeaderCard()
{
    QVBoxLayout* card = addCard({ 16, 16, 16, 16 }, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    QLabel* icon = SettingsStyle::label(QStringLiteral("\u25A3"), 44, QFont::Bold, SettingsStyle::accentBlue(), this);
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(
        SettingsStyle::label(QStringLiteral("vistel"), 18, QFont::Bold, SettingsStyle::white(0.96), this));
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(6);
    // Filled once here; later changes of the update state touch only the row in the info card.
    version_
        = SettingsStyle::label(versionText(services_.version), 12, QFont::Normal, SettingsStyle::white(0.55), this);
    versionRow->addWidget(version_);
    QLabel* badge
        = SettingsStyle::label(QStringLiteral("RELEASE"), 9, QFont::DemiBold, SettingsStyle::systemGreen(), this);
    badge->setContentsMargins(6, 2, 6, 2);
    // A label doesn't paint its own background by default; without this the tint set in the
    // palette below would not show.
    badge->setAutoFillBackground(true);
    QPalette palette = badge->palette();
    QColor tint = SettingsStyle::systemGreen();
    tint.setAlphaF(0.18f);
    palette.setColor(QPalette::Window, tint);
    badge->setPalette(palette);
    versionRow->addWidget(badge);
    versionRow->addStretch(1);
    column->addLayout(versionRow);
    column->addWidget(hint("aboutTagline"));
    row->addLayout(column, 1);
    card->addLayout(row);
}

// Makes the whole row one button: the labels are only decoration inside it. An empty value leaves
// just the title and the arrow.
HoverButton* AboutPane::makeLinkRow(const char* titleKey, const QString& value, const QUrl& url)
{
    auto* row = new HoverButton(this);
    row->setFixedHeight(46);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(8);
    layout->addWidget(rowTitle(titleKey));
    layout->addStretch(1);
    if (!value.isEmpty()) {
        layout->addWidget(SettingsStyle::label(value, 12, QFont::Normal, SettingsStyle::linkColor(), row));
    }
    layout->addWidget(
        SettingsStyle::label(QStringLiteral("\u203A"), 18, QFont::Normal, SettingsStyle::white(0.32), row));
    // Mouse events must pass through the labels to the row, or clicks on the text would miss the
    // button. The loop has to come after the last label is added, since it only reaches children
    // that exist by then.
    for (QWidget* child : row->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The address is captured by copy because the caller's table of links is gone by the time of a
    // click. An invalid address or a missing opener makes the click do nothing.
    connect(row, &QAbstractButton::clicked, this, [this, url] {
        if (url.isValid() && services_.openUrl) {
            services_.openUrl(url);
        }
    });
    return row;
}

void AboutPane::buildInfoCard()
{
    QVBoxLayout* card = addCard({ 0, 4, 0, 4 }, 0);
    updateStatus_ = SettingsStyle::label(QString(), 12, QFont::Normal, SettingsStyle::white(0.55), this);
    // Gets its text from refreshUpdateRow, since the caption depends on the update state.
    updateButton_ = makeSmallButton();
    auto* trailing = new QWidget(this);
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(10);
    trailingLayout->addWidget(updateStatus_);
    trailingLayout->addWidget(updateButton_);
    card->addWidget(infoRow(this, rowTitle("aboutUpdateTitle"), trailing));
    connect(updateButton_, &QPushButton::clicked, this, [this] { updateButtonClicked(); });
    const struct {
        const char* title;
        QString value;
        QUrl url;
    } links[] = {
        { "aboutSourceCode", kProjectPage.host() + kProjectPage.path(), kProjectPage },
        { "aboutStarOnGitHub", QString(), kProjectPage },
        { "aboutFeatureRequest", QString(), kFeatureRequest },
        { "aboutBugReport", QString(), kBugReport },
    };
    for (const auto& link : links) {
        addDivider(card);
        card->addWidget(makeLinkRow(link.title, link.value, link.url));
    }
    // Comes after the status label and button exist, and gives both their first text.
    refreshUpdateRow();
}

// The one place that turns an update state into status text, colour, caption and enabled state. It
// runs when the card is built, on each notification and after a language change, and starts from
// defaults each time so nothing lingers from the previous state. Without an update source, a
// default state is shown.
void AboutPane::refreshUpdateRow()
{
    const UpdateState state = services_.updates ? services_.updates->state() : UpdateState {};
    QString status;
    QColor color = SettingsStyle::white(0.55);
    const char* button = "checkForUpdates";
    bool enabled = true;
    switch (state.kind) {
    case UpdateState::Kind::idle:
        status = versionText(services_.version);
        break;
    case UpdateState::Kind::checking:
        status = localized("updateChecking");
        // Disabled while work is under way, as for downloading and installing below:
        // updateButtonClicked would otherwise answer a click in these states with a new check.
        enabled = false;
        break;
    case UpdateState::Kind::upToDate:
        status = localized("updateUpToDateStatus");
        break;
    case UpdateState::Kind::failed:
        status = localized("updateFailedStatus");
        color = SettingsStyle::warningColor();
        button = "updateRetryButton";
        break;
    case UpdateState::Kind::available:
        status = localized("updateNewVersionStatus").arg(state.version);
        color = SettingsStyle::linkColor();
        button = "updateInstallNowButton";
        break;
    case UpdateState::Kind::downloading:
        // The conversion cuts off decimals: a fraction of 0.426 shows as 42, and 100 appears only
        // once the fraction reaches 1.
        status = localized("updateDownloadingStatus").arg(int(state.fraction * 100));
        color = SettingsStyle::linkColor();
        button = "updateInstallNowButton";
        enabled = false;
        break;
    case UpdateState::Kind::installing:
        status = localized("updateInstallingStatus");
        color = SettingsStyle::linkColor();
        button = "updateInstallNowButton";
        enabled = false;
        break;
    case UpdateState::Kind::installFailed:
        status = localized("updateInstallFailedStatus");
        color = SettingsStyle::warningColor();
        // This caption goes with the branch in updateButtonClicked that opens the latest release's
        // page instead of trying again here.
        button = "updateDownloadButton";
        break;
    }
    updateStatus_->setText(status);
    SettingsStyle::setTextColor(updateStatus_, color);
    updateButton_->setText(localized(button));
    // Without a release checker in this build there is nothing to start.
    updateButton_->setEnabled(enabled && services_.updates);
}

// Asks the source for its state at the time of the click. A failed install opens the page, an
// available version is presented, and the remaining states start a check. Captions in
// refreshUpdateRow must stay matched to these branches.
void AboutPane::updateButtonClicked()
{
    if (!services_.updates) {
        return;
    }
    const UpdateState state = services_.updates->state();
    if (state.kind == UpdateState::Kind::installFailed) {
        if (const auto page = services_.updates->latestPageURL(); page && services_.openUrl) {
            services_.openUrl(*page);
        }
    } else if (state.kind == UpdateState::Kind::available) {
        services_.updates->presentAvailableAfterRefresh(state.version);
    } else {
        // The callback is empty because the row is redrawn through the observer set in the
        // constructor.
        services_.updates->check([](const UpdateState&) {});
    }
}

// Builds a clickable header that stays visible and a content area that opens below it. The status
// refresh comes last because it enables or disables the buttons created here.
void AboutPane::buildErrorLogCard()
{
    QVBoxLayout* card = addCard({ 0, 0, 0, 0 }, 0);
    auto* header = new HoverButton(this);
    header->setCornerRadius(12);
    header->setFixedHeight(46);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 0, 14, 0);
    headerLayout->setSpacing(8);
    headerLayout->addWidget(rowTitle("aboutErrorLog"));
    headerLayout->addStretch(1);
    errorLogStatus_ = SettingsStyle::label(QString(), 12, QFont::Normal, SettingsStyle::white(0.55), header);
    headerLayout->addWidget(errorLogStatus_);
    errorLogChevron_
        = SettingsStyle::label(QStringLiteral("\u203A"), 16, QFont::Normal, SettingsStyle::white(0.32), header);
    errorLogChevron_->setFixedWidth(12);
    headerLayout->addWidget(errorLogChevron_);
    // As in makeLinkRow, the labels let the mouse through, so a click anywhere on the header
    // toggles the log.
    for (QWidget* child : header->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    card->addWidget(header);
    connect(header, &QAbstractButton::clicked, this, [this] { toggleErrorLog(); });

    errorLogContent_ = new QWidget(this);
    auto* content = new QVBoxLayout(errorLogContent_);
    content->setContentsMargins(14, 0, 14, 14);
    content->setSpacing(10);
    content->addWidget(SettingsStyle::rowDivider(errorLogContent_));
    errorLogText_ = new QPlainTextEdit(errorLogContent_);
    errorLogText_->setReadOnly(true);
    errorLogText_->setFixedHeight(kErrorLogHeight);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    errorLogText_->setFont(mono);
    content->addWidget(errorLogText_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    copy_ = makeSmallButton();
    reveal_ = makeSmallButton();
    refresh_ = makeSmallButton();
    clear_ = makeSmallButton();
    const std::pair<QPushButton*, const char*> titled[] = { { copy_, "aboutErrorLogCopy" },
        { reveal_, "aboutErrorLogReveal" }, { refresh_, "aboutErrorLogRefresh" }, { clear_, "aboutErrorLogClear" } };
    for (const auto& [button, key] : titled) {
        texts().text(button, QLatin1String(key));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    content->addLayout(buttons);
    card->addWidget(errorLogContent_);
    // Matches expanded_, which starts out false.
    errorLogContent_->hide();
    connect(copy_, &QPushButton::clicked, this, [this] { copyErrorLog(); });
    connect(reveal_, &QPushButton::clicked, this, [this] {
        if (errorLogEntry_ && services_.workspace) {
            services_.workspace->revealFile(errorLogEntry_->path);
        }
    });
    connect(refresh_, &QPushButton::clicked, this, [this] {
        // The status refresh must come first: it looks up the newest report, and the rendering
        // then reads that entry's path. The other way round, the box would show the previously
        // found report.
        refreshErrorLogStatus();
        renderErrorLogContent();
    });
    connect(clear_, &QPushButton::clicked, this, [this] { clearErrorLog(); });
    refreshErrorLogStatus();
}

// Looks up the newest report again and caches it for the buttons and the rendering. It updates the
// status line and buttons but leaves the text box alone.
void AboutPane::refreshErrorLogStatus()
{
    errorLogEntry_ = services_.crashLogs ? services_.crashLogs->latestCrashFile() : std::nullopt;
    if (!errorLogEntry_) {
        errorLogStatus_->setText(localized("aboutErrorLogNoCrash"));
        SettingsStyle::setTextColor(errorLogStatus_, SettingsStyle::white(0.55));
        copy_->setEnabled(false);
        reveal_->setEnabled(false);
        clear_->setEnabled(false);
        return;
    }
    errorLogStatus_->setText(localized("aboutErrorLogLastCrash")
                                 .arg(QLocale().toString(errorLogEntry_->date, QStringLiteral("yyyy-MM-dd HH:mm"))));
    SettingsStyle::setTextColor(errorLogStatus_, SettingsStyle::warningColor());
    // Copying and revealing wait until the box has been filled, while clearing needs only a report
    // to exist.
    copy_->setEnabled(loaded_);
    reveal_->setEnabled(loaded_);
    clear_->setEnabled(true);
}

// Shared by rendering without a report and by clearing. The refresh button stays enabled, so a
// report written later can still be picked up.
void AboutPane::showEmptyErrorLog()
{
    errorLogText_->setPlainText(localized("aboutErrorLogEmptyBody"));
    SettingsStyle::setTextColor(errorLogText_, SettingsStyle::white(0.55));
    copy_->setEnabled(false);
    reveal_->setEnabled(false);
    clear_->setEnabled(false);
}

void AboutPane::renderErrorLogContent()
{
    // Set even when there is no report: it means the box has been filled, if only with the empty
    // message, so reopening the log doesn't fill it again.
    loaded_ = true;
    if (!errorLogEntry_ || !services_.crashLogs) {
        showEmptyErrorLog();
        return;
    }
    // A report is shown as plain text, never interpreted.
    errorLogText_->setPlainText(services_.crashLogs->readableText(errorLogEntry_->path));
    SettingsStyle::setTextColor(errorLogText_, SettingsStyle::white(0.82));
    copy_->setEnabled(true);
    reveal_->setEnabled(true);
    clear_->setEnabled(true);
}

void AboutPane::toggleErrorLog()
{
    expanded_ = !expanded_;
    // Only the first opening reads the report. Closing and reopening keeps the text, and the
    // refresh button is the way to read it anew.
    if (expanded_ && !loaded_) {
        renderErrorLogContent();
    }
    errorLogContent_->setVisible(expanded_);
    errorLogChevron_->setText(expanded_ ? QStringLiteral("\u2304") : QStringLiteral("\u203A"));
}

void AboutPane::copyErrorLog()
{
    // Without an entry the box holds the empty message, which must not reach the clipboard.
    if (!errorLogEntry_ || errorLogText_->toPlainText().isEmpty()) {
        return;
    }
    // Takes the text from the box rather than the file, so the clipboard gets exactly what is on
    // screen.
    QApplication::clipboard()->setText(errorLogText_->toPlainText());
    copy_->setText(localized("aboutErrorLogCopied"));
    copy_->setEnabled(false);
    // With the button as context object, Qt drops the callback if the button is destroyed before
    // the time is up.
    QTimer::singleShot(kCopiedRestoreMs, copy_, [this] {
        copy_->setText(localized("aboutErrorLogCopy"));
        copy_->setEnabled(true);
    });
}

// Deletes all logs, not just the one shown. The entry is dropped before the empty message appears,
// and the status refresh then asks the source again, so the header reflects what is really left.
void AboutPane::clearErrorLog()
{
    if (services_.crashLogs) {
        services_.crashLogs->deleteAllLogs();
    }
    errorLogEntry_.reset();
    loaded_ = true;
    showEmptyErrorLog();
    refreshErrorLogStatus();
}

void AboutPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    // Only the empty message is translated again; the text of a loaded report stays as it is.
    if (loaded_ && !errorLogEntry_) {
        errorLogText_->setPlainText(localized("aboutErrorLogEmptyBody"));
    }
    refreshErrorLogStatus();
    refreshUpdateRow();
}
