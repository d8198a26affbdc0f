// Writes settings into a JsonFileUserDefaults file from a separate process,
// for the tests that need a second writer.
//   json_defaults_writer <path> keys <prefix> <count>   sets <prefix><i> = i
//   json_defaults_writer <path> churn <bytes>            rewrites one large key until killed
//   json_defaults_writer <path> hold                     holds the file's lock until a line arrives
#include "Platform/JsonFileUserDefaults.h"

#include <QByteArray>
#include <QLockFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[2], "keys") == 0) {
        JsonFileUserDefaults defaults(QString::fromLocal8Bit(argv[1]));
        const QString prefix = QString::fromLocal8Bit(argv[3]);
        const int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            defaults.setInteger(prefix + QString::number(i), i);
        }
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[2], "churn") == 0) {
        JsonFileUserDefaults defaults(QString::fromLocal8Bit(argv[1]));
        QByteArray payload(std::atoi(argv[3]), 'x');
        std::puts("ready");
        std::fflush(stdout);
        for (qint64 round = 0;; ++round) {
            payload[static_cast<qsizetype>(round % payload.size())] = static_cast<char>('a' + round % 26);
            defaults.setData(QStringLiteral("churn"), payload);
            defaults.setInteger(QStringLiteral("churnRound"), round);
        }
    }
    if (argc >= 3 && std::strcmp(argv[2], "hold") == 0) {
        QLockFile lock(QString::fromLocal8Bit(argv[1]) + QStringLiteral(".lock"));
        if (!lock.tryLock(30000)) {
            return 1;
        }
        std::puts("locked");
        std::fflush(stdout);
        char line[8];
        (void)std::fgets(line, sizeof line, stdin);
        return 0;
    }
    std::fprintf(stderr, "usage: %s <path> keys <prefix> <count> | <path> churn <bytes> | <path> hold\n", argv[0]);
    return 2;
}
