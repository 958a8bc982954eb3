// SPDX-License-Identifier: MIT
#include "tests/linux/print/local_cups.h"

#include "tests/linux/print/pdf_tools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

// Sets up a throwaway CUPS server for print tests and hands back the PDF files its queue produces.
// Start checks the prerequisites, writes the configuration, launches cupsd, waits for its socket
// and then adds the queue with lpadmin; each step relies on the one before. After that a test
// prints to QueueName through SocketPath and collects the result with WaitForOutput. Server files
// live below m_dir, apart from one cups-pdf settings file in the system directory, which the
// destructor deletes.
const QString CUPS_PDF_BACKEND = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString CUPS_PDF_PPD = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
const QString SYSTEM_CONFIG_DIR = QStringLiteral("/etc/cups");

}  // namespace

// The process id keeps test programs running at the same time from sharing a queue name, and with
// it a settings file in /etc/cups.
CLocalCupsQueue::CLocalCupsQueue()
    : m_queue(QStringLiteral("voltrace-print-test-%1").arg(QCoreApplication::applicationPid()))
{
}

// The server is stopped here, before the members are destroyed, so it no longer writes when m_dir
// removes its directory. It gets 10 seconds to end by itself and is killed after that.
CLocalCupsQueue::~CLocalCupsQueue()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
    // Empty when Start gave up before choosing the path; otherwise the file is removed even if a
    // later step failed.
    if (!m_instanceConfig.isEmpty()) {
        QFile::remove(m_instanceConfig);
    }
}

// The same path is used in the Listen line, in the wait for the server and as lpadmin's host, so
// it is built in one place.
QString CLocalCupsQueue::SocketPath() const
{
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

QString CLocalCupsQueue::OutputDirectory() const
{
    return m_dir.filePath(QStringLiteral("out"));
}

QString CLocalCupsQueue::ErrorLog() const
{
    // Gives the last 4000 bytes, enough for a failure message, or an empty string when the log
    // cannot be opened.
    QFile log(m_dir.filePath(QStringLiteral("log/error_log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(4000)) : QString();
}

// Replaces the file if it exists. A short or failed write counts as failure, because the number of
// bytes must match.
bool CLocalCupsQueue::WriteFile(const QString& path, const QByteArray& text) const
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// whyNot must not be null; it is set only when the result is false. A failed Start leaves the
// cleanup to the destructor.
bool CLocalCupsQueue::Start(QString* whyNot)
{
    for (const QString& needed : {QStringLiteral("/usr/sbin/cupsd"), QStringLiteral("/usr/sbin/lpadmin"),
                                  CUPS_PDF_BACKEND, CUPS_PDF_PPD}) {
        if (!QFileInfo::exists(needed)) {
            *whyNot =
                needed + QStringLiteral(" is not installed (Debian packages cups, printer-driver-cups-pdf)");
            return false;
        }
    }
    // cups-pdf runs only as root, and reads its per-queue settings from /etc/cups.
    if (geteuid() != 0) {
        *whyNot = QStringLiteral("the cups-pdf backend needs the server to run as root");
        return false;
    }
    if (!m_dir.isValid()) {
        *whyNot = QStringLiteral("no temporary directory");
        return false;
    }
    // The filters run as the lp user: they must reach the spool and write to tmp.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
    const QDir root(m_dir.path());
    // These directories have to exist before cupsd starts, since the configuration below names
    // them.
    for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log", "out"}) {
        root.mkpath(QLatin1String(sub));
    }
    ::chmod(root.filePath(QStringLiteral("tmp")).toLocal8Bit().constData(), 01777);

    const QByteArray base = m_dir.path().toLocal8Bit();
    // The server listens on the socket alone, so it needs no free port and does not meet a system
    // CUPS. Authentication is off, so lpadmin is not asked for a password.
    const QByteArray cupsdConf =
        "Listen " + SocketPath().toLocal8Bit() +
        "\n"
        "LogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    // Whatever the server writes is redirected below the temporary directory, while programs and
    // data come from the installed CUPS.
    const QByteArray filesConf = "ServerRoot " + base + "/etc\nRequestRoot " + base + "/spool\nTempDir " +
                                 base + "/tmp\nCacheDir " + base + "/cache\nStateDir " + base +
                                 "/state\nServerBin /usr/lib/cups\n"
                                 "DataDir /usr/share/cups\nAccessLog " +
                                 base + "/log/access_log\nErrorLog " + base + "/log/error_log\nPageLog " +
                                 base + "/log/page_log\nFileDevice No\n";
    // The file name carries the queue name, which is how the backend finds its settings. The path
    // is stored before the write so that the destructor also removes a partly written file.
    m_instanceConfig = QStringLiteral("%1/cups-pdf-%2.conf").arg(SYSTEM_CONFIG_DIR, m_queue);
    // Out and AnonDirName name the same directory, so the PDF lands there whether or not the
    // backend knows the job's user.
    const QByteArray pdfConf = "Out " + base + "/out\nLog " + base + "/log\nAnonDirName " + base + "/out\n";
    if (!WriteFile(root.filePath(QStringLiteral("etc/cupsd.conf")), cupsdConf) ||
        !WriteFile(root.filePath(QStringLiteral("etc/cups-files.conf")), filesConf) ||
        !WriteFile(m_instanceConfig, pdfConf)) {
        *whyNot = QStringLiteral("could not write the server's configuration");
        return false;
    }

    m_cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -f cupsd stays in the foreground. Otherwise it would detach, and m_cupsd would no
    // longer stand for the running server.
    m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"),
                   root.filePath(QStringLiteral("etc/cupsd.conf")), QStringLiteral("-s"),
                   root.filePath(QStringLiteral("etc/cups-files.conf"))});
    if (!m_cupsd.waitForStarted(10000)) {
        *whyNot = QStringLiteral("cupsd did not start");
        return false;
    }
    // A started process does not yet accept requests; the socket file appears once it listens.
    const QDeadlineTimer deadline(15000);
    while (!QFileInfo::exists(SocketPath())) {
        if (deadline.hasExpired() || m_cupsd.state() == QProcess::NotRunning) {
            *whyNot = QStringLiteral("cupsd did not open its socket: ") + ErrorLog();
            return false;
        }
        QThread::msleep(50);
    }
    QString output;
    // The -E after -p enables the queue and lets it accept jobs. The device URI repeats the queue
    // name used in the settings file.
    if (!RunTool(QStringLiteral("/usr/sbin/lpadmin"),
                 {QStringLiteral("-h"), SocketPath(), QStringLiteral("-p"), m_queue, QStringLiteral("-E"),
                  QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + m_queue, QStringLiteral("-P"),
                  CUPS_PDF_PPD},
                 &output)) {
        *whyNot = QStringLiteral("lpadmin could not add the queue: ") + output + ErrorLog();
        return false;
    }
    return true;
}

// Looks at least once, even with a timeout of 0, then every 100 ms. A timeout of -1 waits without
// limit, as QDeadlineTimer defines it.
QString CLocalCupsQueue::WaitForOutput(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    const QDir out(OutputDirectory());
    for (;;) {
        const QStringList files = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        // Ghostscript writes the file in place: it is done once poppler can read it whole.
        if (!files.isEmpty() && PdfPageCount(out.filePath(files.first())) > 0) {
            return out.filePath(files.first());
        }
        if (deadline.hasExpired()) {
            return {};
        }
        QThread::msleep(100);
    }
}

}  // namespace voltrace
