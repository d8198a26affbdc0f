/*
 * Writes the files the history tests work on, with a chosen modification date where order matters,
 * and lists what is left.
 */
#include "HistoryTestFixture.h"

#include "History/Store/HistoryFileSystem.h"

QString HistoryTest::writeFile(
    const QString& folder, const QString& name, const QByteArray& bytes, std::optional<HistoryDate> date)
{
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (date) {
        // Set after close(), because a later write would replace the date with the current time.
        EXPECT_TRUE(HistoryFileSystem::setModificationDate(path, *date));
    }
    return path;
}

QStringList HistoryTest::historyFiles() const
{
    return QDir(historyDir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

HistoryDate dateAt(int secondsFromBase)
{
    // 2024-03-01 12:00:00 UTC plus the offset.
    return HistoryDate(std::chrono::seconds(1709294400 + secondsFromBase));
}
