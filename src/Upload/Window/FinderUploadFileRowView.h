#pragma once

#include <QWidget>

#include <functional>

class FinderUploadItem;
class QCheckBox;
class QLabel;

// One row of the file upload list: check box, thumbnail, name, type and size,
// and the state in colour. Shows whichever item it was last configured with.
class FinderUploadFileRowView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 62;

    explicit FinderUploadFileRowView(QWidget* parent = nullptr);

    void configure(const FinderUploadItem& item, bool selectionEnabled, std::function<void(bool)> onSelectionChange);

    // The status text of a state, as the row shows it.
    static QString statusText(const FinderUploadItem& item);

    QCheckBox* checkbox() const { return checkbox_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* thumbnailView() const { return thumbnailView_; }
    double thumbnailOpacity() const { return thumbnailOpacity_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUI();
    // Long names lose their middle, keeping the start and the extension.
    void showName();
    void selectionChanged();

    QCheckBox* checkbox_;
    QLabel* thumbnailView_;
    QLabel* nameLabel_;
    QLabel* detailLabel_;
    QLabel* statusLabel_;
    QString name_;
    std::function<void(bool)> onSelectionChange_;
    double thumbnailOpacity_ = 1;
};
