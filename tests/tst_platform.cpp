// The surroundings' pieces that can be shown without them: the one line that says why the
// toolkit could not start, from the messages each Qt gives, and those messages as the running Qt
// gives them; the platform the toolkit will start, against the one the running Qt starts in each
// session's environment (on an X server and a Wayland compositor of the test's own); the letter
// on a key from each window system's key codes; and the window destroyed by another program, from
// the X11 event that says so, handed to the event filters as Qt's xcb platform hands it.
#include "platform/destroyedfromoutside.h"
#include "platform/physicalkey.h"
#include "platform/startmessages.h"
#include "platform/x11/toolkitplatform.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVersionNumber>
#include <QWindow>
#include <QtGui/qtgui-config.h>

#include <cstdio>
#include <cstring>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#endif

using namespace Qt::Literals::StringLiterals;

class tst_Platform : public QObject
{
    Q_OBJECT

public:
    ~tst_Platform() override;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startFailure_data();
    void startFailure();
    void startFailureAsThisQtSaysIt_data();
    void startFailureAsThisQtSaysIt();
    void toolkitPlatform_data();
    void toolkitPlatform();
    void latinLetterOfKey_data();
    void latinLetterOfKey();
    void destroyedFromOutside_data();
    void destroyedFromOutside();

private:
    void end();

    // An X server and a Wayland compositor (at wayland-0 in the folder, its runtime folder) for
    // toolkitPlatform, where they are installed.
    QTemporaryDir runtime_;
    QProcess xvfb_;
    QProcess weston_;
    QString display_;
    bool compositor_ = false;
};

void tst_Platform::initTestCase()
{
    QVERIFY(runtime_.isValid());
    if (const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s); !xvfb.isEmpty()) {
        // It writes its display's number to standard output once it takes connections.
        xvfb_.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s});
        if (QTest::qWaitFor([this] { return xvfb_.canReadLine() || !xvfb_.isOpen(); }, 20000) &&
            xvfb_.canReadLine())
            display_ = u':' + QString::fromLatin1(xvfb_.readLine().trimmed());
    }
    if (const QString weston = QStandardPaths::findExecutable(u"weston"_s); !weston.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime_.path());
        weston_.setProcessEnvironment(environment);
        weston_.start(weston, {u"--backend=headless-backend.so"_s, u"--socket=wayland-0"_s,
                               u"--idle-time=0"_s});
        compositor_ = QTest::qWaitFor(
                          [this] {
                              return QFile::exists(runtime_.filePath(u"wayland-0"_s)) ||
                                     weston_.state() == QProcess::NotRunning;
                          },
                          20000) &&
                      weston_.state() == QProcess::Running;
    }
}

void tst_Platform::end()
{
    for (QProcess *server : {&weston_, &xvfb_}) {
        if (server->state() == QProcess::NotRunning)
            continue;
        server->terminate();
        if (!server->waitForFinished(5000)) {
            server->kill();
            server->waitForFinished();
        }
    }
}

void tst_Platform::cleanupTestCase()
{
    end();
}

tst_Platform::~tst_Platform()
{
    end();
}

namespace {

using platform::StartMessages;

// A fatal message as Qt gives it when no platform plugin could start, with the plugins it could
// read, where it read any.
QString noPluginStarted(const QString &available)
{
    return u"This application failed to start because no Qt platform plugin could be initialized. "
           "Reinstalling the application may fix this problem.\n"_s +
           (available.isEmpty() ? QString()
                                : u"\nAvailable platform plugins are: %1.\n"_s.arg(available));
}

QString found(const char *plugin)
{
    return u"Could not load the Qt platform plugin \"%1\" in \"\" even though it was found."_s.arg(
        QLatin1StringView(plugin));
}

// A way the toolkit fails to start, as some Qt says it, and the line the program makes of it.
struct StartFailure
{
    const char *name = "";
    QStringList qt = {};        // the versions that say it so, as major.minor; none for a rule
    QString qpaPlatform = {};   // $QT_QPA_PLATFORM
    QString display = {};       // $DISPLAY: none, or one where no X server is
    QString wayland = {};       // $WAYLAND_DISPLAY: none, or one where no compositor is
    bool brokenLibrary = false; // a library that Qt's X11 platform needs cannot be loaded
    qint64 descriptorLimit = 0; // the limit of open descriptors, where the process reached it
    bool displayLost = false;   // the X server hung up the toolkit's connection (e2e_surroundings)
    QStringList said = {};      // category, then text, for each message up to the fatal one
    QString line = {};
};

const QString debian12 = u"wayland-egl, minimal, linuxfb, offscreen, xcb, eglfs, vnc, "
                         "vkkhrdisplay, minimalegl, wayland"_s;
const QString xcbCursor = u"From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed to load the Qt xcb "
                          "platform plugin."_s;
const QString noCompositor = u"Failed to create wl_display (No such file or directory)"_s;
const QString noDisplay = u"no display: neither DISPLAY nor WAYLAND_DISPLAY is set"_s;
const QString notConnected = u"the Qt platform plugin \"xcb\" cannot start: could not connect to "
                             "display :77"_s;
const QString notInstalled = u"the Qt platform plugin \"nonexistent\" is not installed; available "
                             "platform plugins are: "_s +
                             debian12 + u'.';
const QString neitherStarts = u"the Qt platform plugin \"wayland\" cannot start: "_s +
                              noCompositor +
                              u", and \"xcb\" cannot start: could not connect to display :77"_s;
const QString noDescriptor = u"the Qt platform plugin \"xcb\" cannot start: the process has no "
                             "file descriptor left (its limit is %1)"_s;

// Each way Qt 6.4 (Debian 12), 6.8 (Debian 13) and 6.11 (unstable) were seen to fail to start,
// with their Debian packages' plugins listed.
const QList<StartFailure> startFailures = {
    {.name = "no display set",
     .qt = {u"6.4"_s},
     .said = {u"qt.qpa.xcb"_s, u"could not connect to display "_s, u"qt.qpa.plugin"_s, found("xcb"),
              u"default"_s, noPluginStarted(debian12)},
     .line = noDisplay},
    {.name = "no display set",
     .qt = {u"6.8"_s, u"6.11"_s},
     .said = {u"qt.qpa.xcb"_s, u"could not connect to display "_s, u"qt.qpa.plugin"_s, xcbCursor,
              u"qt.qpa.plugin"_s, found("xcb"), u"default"_s, noPluginStarted(debian12)},
     .line = noDisplay},
    {.name = "a display that cannot be opened",
     .qt = {u"6.4"_s},
     .display = u":77"_s,
     .said = {u"qt.qpa.xcb"_s, u"could not connect to display :77"_s, u"qt.qpa.plugin"_s,
              found("xcb"), u"default"_s, noPluginStarted(debian12)},
     .line = notConnected},
    {.name = "a display that cannot be opened",
     .qt = {u"6.8"_s, u"6.11"_s},
     .display = u":77"_s,
     .said = {u"qt.qpa.xcb"_s, u"could not connect to display :77"_s, u"qt.qpa.plugin"_s, xcbCursor,
              u"qt.qpa.plugin"_s, found("xcb"), u"default"_s, noPluginStarted(debian12)},
     .line = notConnected},
    // Qt 6.4 faults there instead (e2e_surroundings).
    {.name = "the display lost as the toolkit reads its atoms",
     .qt = {u"6.8"_s, u"6.11"_s},
     .display = u":77"_s,
     .displayLost = true,
     .said = {u"qt.qpa.xcb"_s, u"XKeyboard extension not present on the X server"_s,
              u"qt.qpa.plugin"_s, xcbCursor, u"qt.qpa.plugin"_s, found("xcb"), u"default"_s,
              noPluginStarted(debian12)},
     .line = u"the connection to the display was lost"_s},
    {.name = "a library of the X11 platform that cannot be loaded",
     .qt = {u"6.4"_s},
     .display = u":77"_s,
     .brokenLibrary = true,
     .said = {u"qt.qpa.plugin"_s, found("xcb"), u"default"_s, noPluginStarted(debian12)},
     .line = u"the Qt platform plugin \"xcb\" was found and cannot be loaded"_s},
    // The loader names the library that Qt 6.5 added, also where another one is missing.
    {.name = "a library of the X11 platform that cannot be loaded",
     .qt = {u"6.8"_s, u"6.11"_s},
     .display = u":77"_s,
     .brokenLibrary = true,
     .said = {u"qt.qpa.plugin"_s, xcbCursor, u"qt.qpa.plugin"_s, found("xcb"), u"default"_s,
              noPluginStarted(debian12)},
     .line = u"the Qt platform plugin \"xcb\" was found and cannot be loaded"_s},
    {.name = "a Wayland display that cannot be opened",
     .qt = {u"6.4"_s, u"6.8"_s, u"6.11"_s},
     .qpaPlatform = u"wayland"_s,
     .wayland = u"wayland-9"_s,
     .said = {QString(), noCompositor, u"qt.qpa.plugin"_s, found("wayland"), u"default"_s,
              noPluginStarted(debian12)},
     .line = u"the Qt platform plugin \"wayland\" cannot start: "_s + noCompositor},
    {.name = "neither Wayland nor X11 can be opened",
     .qt = {u"6.4"_s},
     .qpaPlatform = u"wayland;xcb"_s,
     .display = u":77"_s,
     .wayland = u"wayland-9"_s,
     .said = {QString(), noCompositor, u"qt.qpa.plugin"_s, found("wayland"), u"qt.qpa.xcb"_s,
              u"could not connect to display :77"_s, u"qt.qpa.plugin"_s, found("xcb"), u"default"_s,
              noPluginStarted(debian12)},
     .line = neitherStarts},
    {.name = "neither Wayland nor X11 can be opened",
     .qt = {u"6.8"_s, u"6.11"_s},
     .qpaPlatform = u"wayland;xcb"_s,
     .display = u":77"_s,
     .wayland = u"wayland-9"_s,
     .said = {QString(), noCompositor, u"qt.qpa.plugin"_s, found("wayland"), u"qt.qpa.xcb"_s,
              u"could not connect to display :77"_s, u"qt.qpa.plugin"_s, xcbCursor,
              u"qt.qpa.plugin"_s, found("xcb"), u"default"_s, noPluginStarted(debian12)},
     .line = neitherStarts},
    {.name = "no such plugin, with a display",
     .qt = {u"6.4"_s, u"6.8"_s, u"6.11"_s},
     .qpaPlatform = u"nonexistent"_s,
     .display = u":77"_s,
     .said = {u"qt.qpa.plugin"_s,
              u"Could not find the Qt platform plugin \"nonexistent\" in \"\""_s, u"default"_s,
              noPluginStarted(debian12)},
     .line = notInstalled},
    {.name = "no such plugin, nor a display",
     .qt = {u"6.4"_s, u"6.8"_s, u"6.11"_s},
     .qpaPlatform = u"nonexistent"_s,
     .said = {u"qt.qpa.plugin"_s,
              u"Could not find the Qt platform plugin \"nonexistent\" in \"\""_s, u"default"_s,
              noPluginStarted(debian12)},
     .line = notInstalled},
    // The loader cannot open the plugins' files (qt.core.plugin.loader says so of each) and lists
    // those it could read: Qt 6.4 one, 6.8 and 6.11 none.
    {.name = "four descriptors at most",
     .qt = {u"6.4"_s},
     .display = u":77"_s,
     .descriptorLimit = 4,
     .said = {u"qt.qpa.plugin"_s, u"Could not find the Qt platform plugin \"xcb\" in \"\""_s,
              u"default"_s, noPluginStarted(u"wayland"_s)},
     .line = noDescriptor.arg(4)},
    {.name = "four descriptors at most",
     .qt = {u"6.8"_s, u"6.11"_s},
     .display = u":77"_s,
     .descriptorLimit = 4,
     .said = {u"qt.qpa.plugin"_s, u"Could not find the Qt platform plugin \"xcb\" in \"\""_s,
              u"default"_s, noPluginStarted({})},
     .line = noDescriptor.arg(4)},
    // Qt 6.8 reads its plugins with five, and its X11 platform has no descriptor for its
    // connection.
    {.name = "five descriptors at most",
     .qt = {u"6.8"_s},
     .display = u":77"_s,
     .descriptorLimit = 5,
     .said = {u"qt.qpa.xcb"_s, u"could not connect to display :77"_s, u"qt.qpa.plugin"_s, xcbCursor,
              u"qt.qpa.plugin"_s, found("xcb"), u"default"_s, noPluginStarted(debian12)},
     .line = noDescriptor.arg(5)},
    {.name = "a fatal message of another kind",
     .display = u":77"_s,
     .said = {u"default"_s, u"QXcbConnection: no screens available"_s},
     .line = u"QXcbConnection: no screens available"_s},
    {.name = "a fatal message after a plugin that could not start",
     .display = u":77"_s,
     .wayland = u"wayland-9"_s,
     .said = {QString(), noCompositor, u"qt.qpa.plugin"_s, found("wayland"), u"default"_s,
              u"QXcbConnection: no screens available"_s},
     .line = u"QXcbConnection: no screens available"_s},
    {.name = "no message", .display = u":77"_s, .line = u"the toolkit could not start"_s},
};

QList<StartMessages::Message> messagesOf(const QStringList &said)
{
    QList<StartMessages::Message> messages;
    for (qsizetype i = 0; i + 1 < said.size(); i += 2)
        messages.append({said[i], said[i + 1]});
    return messages;
}

} // namespace

void tst_Platform::startFailure_data()
{
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("displayLost");
    QTest::addColumn<qint64>("descriptorLimit");
    QTest::addColumn<QString>("line");
    for (const StartFailure &failure : startFailures) {
        QTest::addRow("%s, Qt %s", failure.name,
                      failure.qt.isEmpty() ? "-" : qPrintable(failure.qt.join(u", ")))
            << failure.said << failure.display << failure.wayland << failure.displayLost
            << failure.descriptorLimit << failure.line;
    }
}

void tst_Platform::startFailure()
{
    QFETCH(QStringList, said);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, displayLost);
    QFETCH(qint64, descriptorLimit);
    QTEST(
        StartMessages::failure(messagesOf(said), {display, wayland, displayLost, descriptorLimit}),
        "line");
}

#if defined(Q_OS_LINUX)

namespace {

// What the child started by startFailureAsThisQtSaysIt runs instead of the tests: the toolkit
// started in the surroundings its parent made, each message written to standard output as one
// line of JSON with the descriptor limit that the process had reached as it came (0 for none).
void report(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const qint64 limit = StartMessages::descriptorLimitReached();
    const QJsonObject message = {{u"category"_s, QString::fromUtf8(context.category)},
                                 {u"text"_s, text},
                                 {u"limit"_s, limit}};
    std::fputs(QJsonDocument(message).toJson(QJsonDocument::Compact).append('\n').constData(),
               stdout);
    if (type == QtFatalMsg) {
        std::fflush(stdout);
        ::_exit(1);
    }
}

int startToolkitAndReport(int &argc, char **argv)
{
    if (const int limit = qEnvironmentVariableIntValue("TST_PLATFORM_STARTS"); limit > 0) {
        // Only the standard descriptors open, as the program has them at its start.
        for (int descriptor = 3; descriptor < 1024; ++descriptor)
            ::close(descriptor);
        rlimit descriptors = {};
        ::getrlimit(RLIMIT_NOFILE, &descriptors);
        descriptors.rlim_cur = rlim_t(limit);
        ::setrlimit(RLIMIT_NOFILE, &descriptors);
    }
    qInstallMessageHandler(report);
    const QGuiApplication application(argc, argv);
    std::fflush(stdout);
    ::_exit(0);
}

// The child started by toolkitPlatform: the platform the program foresees, then the one the
// toolkit started (none where it could start none), each on a line of standard output.
void reportPlatform(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtFatalMsg) {
        std::fputs("\n", stdout);
        std::fflush(stdout);
        ::_exit(0);
    }
}

int startToolkitAndSayWhich(int &argc, char **argv)
{
    std::printf("%s\n", platform::x11::toolkitPlatform().constData());
    qInstallMessageHandler(reportPlatform);
    const QGuiApplication application(argc, argv);
    std::printf("%s\n", qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    ::_exit(0);
}

// Whether something listens on the Unix socket `path`, or on the abstract name `path`.
bool listening(const QByteArray &path, bool abstract)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.constData(), std::size_t(path.size()));
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        ::connect(peer, reinterpret_cast<const sockaddr *>(&address),
                  socklen_t(offsetof(sockaddr_un, sun_path) + offset + std::size_t(path.size()))) ==
        0;
    ::close(peer);
    return connected;
}

// A display where no X server is, by either of the names libxcb dials for it.
QString unusedDisplay()
{
    for (int number = 100; number < 1000; ++number) {
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (!QFile::exists(QString::fromLatin1(path)) && !listening(path, true))
            return u':' + QString::number(number);
    }
    return {};
}

// A message's text or a line with the list of plugins left out: the plugins installed differ.
QString withoutPluginList(QString text)
{
    static const QRegularExpression list(u"(available platform plugins are: )[^\n]*"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    return text.replace(list, u"\\1..."_s).trimmed();
}

} // namespace

#endif

// The rows of startFailure that the running Qt is held to: those of its own version, or of the
// latest one before it in the table. Rows of a display lost are held by e2e_surroundings, which
// has an X server to kill.
void tst_Platform::startFailureAsThisQtSaysIt_data()
{
    QTest::addColumn<int>("row");
    const QVersionNumber running(QLibraryInfo::version().majorVersion(),
                                 QLibraryInfo::version().minorVersion());
    QVersionNumber chosen;
    for (const StartFailure &failure : startFailures) {
        for (const QString &qt : failure.qt) {
            const QVersionNumber version = QVersionNumber::fromString(qt);
            if (version <= running && version > chosen)
                chosen = version;
        }
    }
    if (chosen.isNull())
        QSKIP("the table has no messages of this Qt or of one before it");
    for (qsizetype row = 0; row < startFailures.size(); ++row) {
        const StartFailure &failure = startFailures[row];
        if (failure.qt.contains(chosen.toString()) && !failure.displayLost)
            QTest::addRow("%s, as Qt %s says it", failure.name, qPrintable(chosen.toString()))
                << int(row);
    }
}

void tst_Platform::startFailureAsThisQtSaysIt()
{
#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
    QFETCH(int, row);
    const StartFailure &failure = startFailures[row];
    // A row that starts Qt's Wayland platform tells what that plugin says, which a Qt without it
    // installed (a build that has only qt6-base, as a distribution's may) cannot say.
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms"_s);
    if (failure.qpaPlatform.contains(u"wayland") &&
        platforms.entryList({u"*qwayland*"_s}, QDir::Files).isEmpty())
        QSKIP("Qt's Wayland platform plugin is not installed");
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s,
                                u"XDG_SESSION_TYPE"_s, u"LANGUAGE"_s})
        environment.remove(name);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s); // the system's error texts in English
    environment.insert(u"TST_PLATFORM_STARTS"_s, QString::number(failure.descriptorLimit));
    if (!failure.qpaPlatform.isEmpty())
        environment.insert(u"QT_QPA_PLATFORM"_s, failure.qpaPlatform);
    const QString display = failure.display.isEmpty() ? QString() : unusedDisplay();
    QVERIFY2(failure.display.isEmpty() || !display.isEmpty(), "no display number is free");
    if (!display.isEmpty())
        environment.insert(u"DISPLAY"_s, display);
    const QString wayland = failure.wayland.isEmpty() ? QString() : u"no-compositor-0"_s;
    if (!wayland.isEmpty())
        environment.insert(u"WAYLAND_DISPLAY"_s, wayland); // in the empty runtime folder
    if (failure.brokenLibrary) {
        // Where the dynamic loader looks first, a file that is no library, in place of one that
        // Qt's X11 platform needs on every version.
        QFile broken(runtime.filePath(u"libxcb-icccm.so.4"_s));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        const QString path = environment.value(u"LD_LIBRARY_PATH"_s);
        environment.insert(u"LD_LIBRARY_PATH"_s,
                           path.isEmpty() ? runtime.path() : runtime.path() + u':' + path);
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath());
    QVERIFY(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();

    QList<StartMessages::Message> messages;
    QStringList said; // without what the loader says of each plugin file, which the rows leave out
    StartMessages::Surroundings met = {display, wayland, false, 0};
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        const QString category = message[u"category"_s].toString();
        const QString text = message[u"text"_s].toString();
        messages.append({category, text});
        if (!category.startsWith(u"qt.core.plugin."))
            said << category << withoutPluginList(text);
        if (met.descriptorLimit == 0)
            met.descriptorLimit = message[u"limit"_s].toInteger();
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 1,
             errors.constData());

    const auto here = [&](QString text) {
        if (!display.isEmpty())
            text.replace(failure.display, display);
        if (!wayland.isEmpty())
            text.replace(failure.wayland, wayland);
        return withoutPluginList(text);
    };
    QStringList expected;
    for (const QString &part : failure.said)
        expected << here(part);
    QCOMPARE(said, expected);
    QCOMPARE(met.descriptorLimit, failure.descriptorLimit);
    QCOMPARE(withoutPluginList(StartMessages::failure(messages, met)), here(failure.line));
#else
    QSKIP("the toolkit is started here on Linux with its X11 platform only");
#endif
}

// Sessions' environments: a live X server and Wayland compositor are the test's own, a dead one
// has nothing at its name. The expected platform is the one Qt 6.4, 6.8 and 6.11 start.
void tst_Platform::toolkitPlatform_data()
{
    QTest::addColumn<QString>("qpaPlatform");
    QTest::addColumn<QString>("display");     // "live", "dead" or none
    QTest::addColumn<QString>("wayland");     // "live", "live by its path", "dead" or none
    QTest::addColumn<QString>("sessionType"); // $XDG_SESSION_TYPE
    QTest::addColumn<QString>("desktop");     // $XDG_CURRENT_DESKTOP
    QTest::addColumn<QString>("started");     // none where none can start

    const QString live = u"live"_s;
    const QString dead = u"dead"_s;
    const QString none;
    QTest::newRow("an X11 session") << none << live << none << u"x11"_s << u"XFCE"_s << u"xcb"_s;
    QTest::newRow("an X server alone") << none << live << none << none << none << u"xcb"_s;
    QTest::newRow("GNOME on Wayland, with Xwayland")
        << none << live << live << u"wayland"_s << u"GNOME"_s << u"wayland"_s;
    QTest::newRow("KDE Plasma on Wayland, with Xwayland")
        << none << live << live << u"wayland"_s << u"KDE"_s << u"wayland"_s;
    QTest::newRow("sway, with Xwayland")
        << none << live << live << u"wayland"_s << u"sway"_s << u"wayland"_s;
    QTest::newRow("a compositor named in a session of type x11")
        << none << live << live << u"x11"_s << u"GNOME"_s << u"wayland"_s;
    QTest::newRow("a compositor named by its path")
        << none << live << u"live by its path"_s << none << none << u"wayland"_s;
    QTest::newRow("a session of type wayland, its compositor at wayland-0 unnamed")
        << none << live << none << u"wayland"_s << u"GNOME"_s << u"wayland"_s;
    QTest::newRow("a Wayland session whose compositor has gone")
        << none << live << dead << u"wayland"_s << u"GNOME"_s << u"xcb"_s;
    QTest::newRow("QT_QPA_PLATFORM=xcb in a Wayland session")
        << u"xcb"_s << live << live << u"wayland"_s << u"GNOME"_s << u"xcb"_s;
    QTest::newRow("QT_QPA_PLATFORM=wayland beside an X server")
        << u"wayland"_s << live << live << u"x11"_s << none << u"wayland"_s;
    QTest::newRow("QT_QPA_PLATFORM=wayland;xcb, the compositor gone")
        << u"wayland;xcb"_s << live << dead << none << none << u"xcb"_s;
    QTest::newRow("QT_QPA_PLATFORM=xcb;offscreen without a display")
        << u"xcb;offscreen"_s << none << none << none << none << u"offscreen"_s;
    QTest::newRow("QT_QPA_PLATFORM=offscreen")
        << u"offscreen"_s << live << live << u"wayland"_s << none << u"offscreen"_s;
    QTest::newRow("no display of any kind") << none << none << none << none << none << none;
}

void tst_Platform::toolkitPlatform()
{
#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
    QFETCH(QString, qpaPlatform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, sessionType);
    QFETCH(QString, desktop);
    if (display == u"live" && display_.isEmpty())
        QSKIP("Xvfb is not installed, or did not start");
    if (wayland.startsWith(u"live") && !compositor_)
        QSKIP("weston is not installed, or did not start");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name :
         {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"WAYLAND_SOCKET"_s, u"QT_QPA_PLATFORM"_s,
          u"XDG_SESSION_TYPE"_s, u"XDG_CURRENT_DESKTOP"_s, u"XDG_SESSION_DESKTOP"_s})
        environment.remove(name);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime_.path());
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    environment.insert(u"TST_PLATFORM_CHOOSES"_s, u"1"_s);
    const auto set = [&environment](const QString &name, const QString &value) {
        if (!value.isEmpty())
            environment.insert(name, value);
    };
    set(u"QT_QPA_PLATFORM"_s, qpaPlatform);
    set(u"XDG_SESSION_TYPE"_s, sessionType);
    set(u"XDG_CURRENT_DESKTOP"_s, desktop);
    if (display == u"live")
        environment.insert(u"DISPLAY"_s, display_);
    else if (display == u"dead")
        environment.insert(u"DISPLAY"_s, unusedDisplay());
    if (wayland == u"live")
        environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-0"_s);
    else if (wayland == u"live by its path")
        environment.insert(u"WAYLAND_DISPLAY"_s, runtime_.filePath(u"wayland-0"_s));
    else if (wayland == u"dead")
        environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-9"_s);

    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath());
    QVERIFY(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             errors.constData());
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    QVERIFY2(lines.size() >= 2, errors.constData());
    // What the toolkit started, and what the program foresaw.
    QTEST(QString::fromLatin1(lines[1]), "started");
    QCOMPARE(lines[0], lines[1]);
#else
    QSKIP("Qt's X11 and Wayland platforms are tried on Linux only");
#endif
}

void tst_Platform::latinLetterOfKey_data()
{
    QTest::addColumn<QString>("qpaPlatform");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<QString>("letter"); // empty for none

    QTest::newRow("X11 C") << u"xcb"_s << 54u << u"C"_s;
    QTest::newRow("X11 Q") << u"xcb"_s << 24u << u"Q"_s;
    QTest::newRow("X11 M") << u"xcb"_s << 58u << u"M"_s;
    QTest::newRow("X11 Escape") << u"xcb"_s << 9u << QString();
    QTest::newRow("X11 below the codes") << u"xcb"_s << 0u << QString();
    QTest::newRow("Wayland C") << u"wayland"_s << 54u << u"C"_s;
    QTest::newRow("Wayland with EGL C") << u"wayland-egl"_s << 54u << u"C"_s;
    QTest::newRow("Windows C") << u"windows"_s << 0x2Eu << u"C"_s;
    QTest::newRow("Windows A") << u"windows"_s << 0x1Eu << u"A"_s;
    QTest::newRow("Windows digit 1") << u"windows"_s << 0x02u << QString();
    QTest::newRow("macOS: codes unknown") << u"cocoa"_s << 54u << QString();
    QTest::newRow("offscreen: codes unknown") << u"offscreen"_s << 54u << QString();
}

void tst_Platform::latinLetterOfKey()
{
    QFETCH(QString, qpaPlatform);
    QFETCH(quint32, scanCode);
    QFETCH(QString, letter);
    const auto found = platform::latinLetterOfKey(scanCode, qpaPlatform);
    QCOMPARE(found ? QString(QChar::fromLatin1(*found)) : QString(), letter);
}

void tst_Platform::destroyedFromOutside_data()
{
    QTest::addColumn<bool>("native");  // whether the watched window has its native window
    QTest::addColumn<int>("reported"); // the window destroyed: 0 its own, 1 another
    QTest::addColumn<int>("status");   // the event loop's end: 1 ended by the watch, 0 not

    QTest::newRow("its own native window") << true << 0 << 1;
    QTest::newRow("another window") << true << 1 << 0;
    // Not yet shown, or its native window already destroyed by the toolkit: another program
    // cannot have destroyed it, and asking its id would make one.
    QTest::newRow("no native window") << false << 1 << 0;
}

void tst_Platform::destroyedFromOutside()
{
#if QT_CONFIG(xcb)
    QFETCH(bool, native);
    QFETCH(int, reported);
    QWindow window;
    if (native)
        window.create();
    const platform::DestroyedFromOutside watch(&window);
    xcb_destroy_notify_event_t event = {};
    event.response_type = XCB_DESTROY_NOTIFY;
    event.window = native ? xcb_window_t(window.winId()) + xcb_window_t(reported) : 1;

    QObject row; // its timers go with it
    QTimer::singleShot(0, &row, [&event, &row] {
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event,
                                                                &result);
        // Where the watch did not end the event loop, nothing else will.
        QTimer::singleShot(50, &row, [] { QCoreApplication::exit(0); });
    });
    QTEST(QCoreApplication::exec(), "status");
    QCOMPARE(window.handle() != nullptr, native);
#else
    QSKIP("Qt has no X11 platform here");
#endif
}

// As QTEST_MAIN, but a child of startFailureAsThisQtSaysIt starts the toolkit in its place.
int main(int argc, char *argv[])
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsSet("TST_PLATFORM_STARTS"))
        return startToolkitAndReport(argc, argv);
    if (qEnvironmentVariableIsSet("TST_PLATFORM_CHOOSES"))
        return startToolkitAndSayWhich(argc, argv);
#endif
    QApplication application(argc, argv);
    tst_Platform test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
