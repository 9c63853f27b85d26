#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A CUPS daemon of the test's own, in a temporary folder, with two raw queues, the first the default
// printer, whose backend copies each job into a file. Clients started after it reach only this
// daemon. Stopped again when the object goes.
class PrivateCups
{
public:
    static constexpr const char *queue = "sorvixtest";
    static constexpr const char *otherQueue = "sorvixother";

    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Empty when the daemon runs with its queue; otherwise what went wrong.
    const QString &failure() const { return failure_; }
    // Waits for the next job to reach the backend; its file, or empty after the time limit.
    QString waitForJob(int limitMs) const;
    // The job's copies and options as the backend got them: "copies=N name=value ...".
    static QString jobOptions(const QString &job);
    // The queue the job was printed on.
    static QString jobQueue(const QString &job);

private:
    bool run(const QString &program, const QStringList &arguments);
    void write(const QString &name, const QByteArray &text);

    QTemporaryDir dir_;
    QProcess cupsd_;
    QByteArray previousServer_;
    QString failure_;
};
