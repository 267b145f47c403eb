#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// logind's manager, served by logind_standin.py on a private bus standing in for the system
// bus, logging every Suspend call it gets; Arguments such as --refuse go to the script.
class TLogindStandIn {
public:
    TLogindStandIn(const QString& BusAddress, const QStringList& Arguments = {}) {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("DBUS_SESSION_BUS_ADDRESS", BusAddress);
        FProcess.setProcessEnvironment(Env);
        FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        FProcess.start("/usr/bin/python3",
                       QStringList{QFINDTESTDATA("logind_standin.py"), Log()} + Arguments);
        QVERIFY(FProcess.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return Logged().contains("ready"); }, 20000));
    }
    ~TLogindStandIn() {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    TLogindStandIn(const TLogindStandIn&) = delete;
    TLogindStandIn& operator=(const TLogindStandIn&) = delete;

    // The calls logged so far, a line each.
    QByteArray Calls() const { return Logged().replace("ready\n", ""); }

private:
    QString Log() const { return FDir.filePath("logind.log"); }
    QByteArray Logged() const {
        QFile File(Log());
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }
    QTemporaryDir FDir;
    QProcess FProcess;
};
