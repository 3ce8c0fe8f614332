// tarnwick-fetch with several downloads at once, against the sample service: what the server
// sees of the caps, a stop that ends them all and a resume that continues each, the shared
// speed limit, and a proxy that cannot be reached.

#include "sampleservice.h"
#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

QString FetchPath() {
    return TestSupport::BinDir() + QStringLiteral("/tarnwick-fetch");
}

void Configure(const TestSupport::IsolatedProfile& profile, const QVariantMap& values) {
    QSettings settings(profile.SettingsFile(), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(QStringLiteral("Settings/") + it.key(), it.value());
}

// The most bodies the service sent at once, in all ("all") and by site.
QHash<QString, int> Busiest(const SampleService& service) {
    QHash<QString, int> most;
    for (const QByteArray& line : service.Get(QStringLiteral("/busiest")).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2)
            most.insert(QString::fromUtf8(fields[0]), fields[1].toInt());
    }
    return most;
}

// The same service under two site names: 127.0.0.1 and localhost reach one server.
QString OnSite(const SampleService& service, const QString& site, const QString& pathAndQuery) {
    QString url = service.Url(pathAndQuery);
    return site == QLatin1String("localhost") ? url.replace(QStringLiteral("127.0.0.1"), site) : url;
}

} // namespace

class TestFetchAtOnce : public QObject {
    Q_OBJECT

private slots:
    void theServerSeesNoMoreThanTheCaps_data();
    void theServerSeesNoMoreThanTheCaps();
    void stopEndsEveryJobAndResumeContinuesEach();
    void oneSpeedLimitHoldsForAll();
    void anUnreachableProxyIsNamedWithoutItsPassword();
};

void TestFetchAtOnce::theServerSeesNoMoreThanTheCaps_data() {
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<int>("perSite");
    QTest::newRow("four at once, two per site") << 4 << 2;
    QTest::newRow("three at once, one per site") << 3 << 1;
    QTest::newRow("two at once, more per site than at once") << 2 << 8;
}

void TestFetchAtOnce::theServerSeesNoMoreThanTheCaps() {
    QFETCH(int, atOnce);
    QFETCH(int, perSite);
    TestSupport::IsolatedProfile profile;
    Configure(profile, {{QStringLiteral("DownloadsPerSite"), perSite}});
    SampleService service;
    QVERIFY2(service.Start(), qPrintable(service.Error()));
    QTemporaryDir output;

    // Three files on each of two sites, each sent at 2 MB/s per connection, every one of its
    // own length so that a mix-up shows.
    QStringList arguments{QStringLiteral("--jobs"), QString::number(atOnce), output.path()};
    QHash<QString, qint64> lengths;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("clip%1.mp4").arg(i);
        const qint64 length = 1'000'000 + i;
        lengths.insert(name, length);
        arguments << OnSite(service, i % 2 == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost"),
                            QStringLiteral("/bytes/%1?n=%2&rate=2000000").arg(name).arg(length));
    }
    QProcess fetch;
    fetch.setProcessChannelMode(QProcess::MergedChannels);
    fetch.start(FetchPath(), arguments);
    QVERIFY(fetch.waitForFinished(120000));
    const QString log = QString::fromLocal8Bit(fetch.readAll());
    QVERIFY2(log.contains(QStringLiteral("Completed: 6 success, 0 failure")), qPrintable(log));

    const QHash<QString, int> most = Busiest(service);
    const int sites = 2;
    QVERIFY2(most.value(QStringLiteral("all")) <= atOnce, qPrintable(log));
    QVERIFY(most.value(QStringLiteral("127.0.0.1")) <= perSite);
    QVERIFY(most.value(QStringLiteral("localhost")) <= perSite);
    // The caps are limits, not the pace: as many ran together as they allow.
    QCOMPARE(most.value(QStringLiteral("all")), qMin(atOnce, sites * perSite));
    for (auto it = lengths.cbegin(); it != lengths.cend(); ++it) {
        QFile file(output.filePath(it.key()));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(it.key()));
        QVERIFY2(file.readAll() == PatternBytes(it.value()), qPrintable(it.key()));
    }
}

void TestFetchAtOnce::stopEndsEveryJobAndResumeContinuesEach() {
    TestSupport::IsolatedProfile profile;
    SampleService service;
    QVERIFY2(service.Start(), qPrintable(service.Error()));
    QTemporaryDir output;
    constexpr qint64 bodyBytes = 8'000'000;
    QStringList arguments{QStringLiteral("--jobs"), QStringLiteral("4"), output.path()};
    for (int i = 0; i < 4; ++i)
        arguments << service.Url(
            QStringLiteral("/versioned/part%1.mp4?n=%2&rate=1000000").arg(i).arg(bodyBytes));
    Configure(profile, {{QStringLiteral("DownloadsPerSite"), 4}});

    QProcess first;
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(FetchPath(), arguments);
    const auto keptParts = [&output] {
        int parts = 0;
        const QDir folder(output.path());
        for (const QFileInfo& part :
             folder.entryInfoList({QStringLiteral(".~VD*.part")}, QDir::Files | QDir::Hidden))
            parts += part.size() >= 1'000'000 ? 1 : 0;
        return parts;
    };
    QTRY_COMPARE_WITH_TIMEOUT(keptParts(), 4, 30000);
    QElapsedTimer stopping;
    stopping.start();
    ::kill(pid_t(first.processId()), SIGINT);
    QVERIFY(first.waitForFinished(10000));
    const qint64 stopMs = stopping.elapsed();
    const QString firstLog = QString::fromLocal8Bit(first.readAll());
    QCOMPARE(firstLog.count(QStringLiteral("] Stopped: ")), 4);
    // A second is what a user allows a stop; the sample service answers at once.
    QVERIFY2(stopMs < 1000, qPrintable(QString::number(stopMs)));

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(FetchPath(),
                 {QStringLiteral("--jobs"), QStringLiteral("4"), QStringLiteral("--resume"), output.path()});
    QVERIFY(second.waitForFinished(60000));
    const QString log = QString::fromLocal8Bit(second.readAll());
    QVERIFY2(log.contains(QStringLiteral("Completed: 4 success, 0 failure")), qPrintable(log));
    const QStringList requests = Served(service).requests;
    QCOMPARE(requests.filter(QRegularExpression(QStringLiteral("^bytes=[1-9][0-9]*-\\|"))).size(), 4);
    for (int i = 0; i < 4; ++i) {
        QFile delivered(output.filePath(QStringLiteral("part%1.mp4").arg(i)));
        QVERIFY(delivered.open(QIODevice::ReadOnly));
        QVERIFY(delivered.readAll() == VersionedBytes(bodyBytes, 1));
    }
}

void TestFetchAtOnce::oneSpeedLimitHoldsForAll() {
    TestSupport::IsolatedProfile profile;
    constexpr int limitKiB = 1024;
    Configure(profile, {{QStringLiteral("SpeedLimit"), limitKiB}, {QStringLiteral("DownloadsPerSite"), 3}});
    SampleService service;
    QVERIFY2(service.Start(), qPrintable(service.Error()));
    QTemporaryDir output;
    // Three bodies the server would send as fast as loopback goes: about 4 s at the limit.
    constexpr qint64 length = 1400 * 1024;
    QStringList arguments{QStringLiteral("--jobs"), QStringLiteral("3"), output.path()};
    for (int i = 0; i < 3; ++i)
        arguments << service.Url(QStringLiteral("/bytes/fast%1.mp4?n=%2").arg(i).arg(length));
    QElapsedTimer clock;
    clock.start();
    QProcess fetch;
    fetch.setProcessChannelMode(QProcess::MergedChannels);
    fetch.start(FetchPath(), arguments);
    QVERIFY(fetch.waitForFinished(60000));
    const double seconds = double(clock.elapsed()) / 1000.0;
    const QString log = QString::fromLocal8Bit(fetch.readAll());
    QVERIFY2(log.contains(QStringLiteral("Completed: 3 success, 0 failure")), qPrintable(log));
    // The whole process counts, start-up included, so the rate reached is a little below.
    const double achieved = 3.0 * double(length) / 1024.0 / seconds / limitKiB;
    QVERIFY2(achieved > 0.85 && achieved <= 1.05, qPrintable(QString::number(achieved)));
    // All three shared it: none waited for another to end before it began.
    const qsizetype firstEnd = log.indexOf(QStringLiteral("] Succeeded: "));
    QCOMPARE(log.left(firstEnd).count(QStringLiteral("] Downloading: ")), 3);
}

void TestFetchAtOnce::anUnreachableProxyIsNamedWithoutItsPassword() {
    TestSupport::IsolatedProfile profile;
    // Port 9 (discard) has no server on a test machine: the connection is refused.
    Configure(profile, {{QStringLiteral("Proxy"), QStringLiteral("http://user:s3cret@127.0.0.1:9")}});
    SampleService service;
    QVERIFY2(service.Start(), qPrintable(service.Error()));
    QTemporaryDir output;
    QProcess fetch;
    fetch.setProcessChannelMode(QProcess::MergedChannels);
    fetch.start(FetchPath(), {output.path(), service.Url(QStringLiteral("/bytes/x.bin?n=1000"))});
    QVERIFY(fetch.waitForFinished(60000));
    const QString log = QString::fromLocal8Bit(fetch.readAll());
    QCOMPARE(fetch.exitCode(), 1);
    QVERIFY2(log.contains(QStringLiteral("error: Cannot reach the proxy http://user@127.0.0.1:9")),
             qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("s3cret")), qPrintable(log));
    QVERIFY(QDir(output.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestFetchAtOnce)
#include "tst_fetchatonce.moc"
