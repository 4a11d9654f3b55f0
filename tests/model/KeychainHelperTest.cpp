/*
 * Exercises KeychainHelper against a live Secret Service, using the secret-tool command to check
 * independently what was filed. Each test takes fresh accounts from newAccount, and TearDown
 * deletes them whatever the outcome. The blocking forms (save, load, deleteItem, read) are checked
 * for not running queued events, and the Later forms for answering through the event loop, in
 * order, and only to an asker that is still alive. Two tests run the test binary again as a child
 * process, marked by an environment variable, on a bare or unreachable bus with a scratch home.
 * The child runs the assertions, and the parent checks its exit code and, in one test, any files
 * left behind.
 */
#include "model/KeychainHelper.h"
#include "model/TimerScale.h"
#include "support/BareSessionBus.h"
#include "support/StdoutCapture.h"
#include "support/TimerScaleGuard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Every item these tests file is kept under this service name, apart from all other items.
const QString testService = QStringLiteral("nl.brevant.lumastage.test");
// When this variable is set, the process is the re-run child and takes the child branch of a test.
const char *const childRoleVariable = "LUMASTAGE_KEYCHAIN_TEST_CHILD";

// Takes every call made to it and never answers, like a Secret Service that hangs.
class SilentService : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    // Returning true claims every message without ever sending a reply, so each call to it waits
    // out its own time bound.
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

// exitCode stays -1 when the program did not start, was killed, or crashed.
struct ToolResult {
    int exitCode = -1;
    QByteArray output;
};

// The input is written to stdin and the channel is closed, so a tool that reads its input until
// end-of-stream (secret-tool store reads the secret this way) can finish. A run longer than 60 s
// is killed.
ToolResult runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                   const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput()};
    }
    // An abnormal exit reports -1 rather than whatever exit code Qt holds for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput()};
}

// The attributes under which QtKeychain files an item: "server" holds the service, "user" the account.
QByteArray secretToolLookup(const QString &service, const QString &account)
{
    // The lookup prints the stored secret's raw bytes, which the tests compare with the UTF-8 of
    // the saved text.
    return runTool(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                   service, QStringLiteral("user"), account})
        .output;
}

int secretToolItemCount(const QString &service, const QString &account)
{
    const QByteArray listing = runTool(QStringLiteral("secret-tool"),
                                       {QStringLiteral("search"), QStringLiteral("--all"),
                                        QStringLiteral("server"), service, QStringLiteral("user"), account})
                                   .output;
    // Counts the lines of the search listing that begin with '['; the tests expect 1 after a
    // replace and 0 after a delete.
    int items = 0;
    for (const QByteArray &line : listing.split('\n'))
        items += line.startsWith('[') ? 1 : 0;
    return items;
}

class KeychainHelperTest : public ::testing::Test {
protected:
    QString newAccount()
    {
        // The prefix and a fresh upper-case UUID make each account unique to its run, and the
        // account is recorded so TearDown can remove it.
        m_accounts.append(QStringLiteral("smb-") +
                          QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        return m_accounts.last();
    }

    void TearDown() override
    {
        // Runs even after a failed assertion; the result is ignored because some accounts are
        // already deleted or were never saved.
        for (const QString &account : m_accounts)
            KeychainHelper::deleteItem(testService, account);
    }

private:
    QStringList m_accounts;
};

} // namespace

TEST_F(KeychainHelperTest, SavesReplacesInPlaceAndDeletesOneItemPerAccount)
{
    const QString first = newAccount();
    const QString second = newAccount();
    const QString secret = QStringLiteral("geheim-é€漢 ok");

    ASSERT_TRUE(KeychainHelper::save(secret, testService, first));
    EXPECT_EQ(secretToolLookup(testService, first), secret.toUtf8());
    EXPECT_EQ(KeychainHelper::load(testService, first), secret);

    ASSERT_TRUE(KeychainHelper::save(QStringLiteral("nieuw"), testService, first));
    EXPECT_EQ(KeychainHelper::load(testService, first), QStringLiteral("nieuw"));
    EXPECT_EQ(secretToolItemCount(testService, first), 1);

    ASSERT_TRUE(KeychainHelper::save(QStringLiteral("ander"), testService, second));
    EXPECT_EQ(KeychainHelper::load(testService, first), QStringLiteral("nieuw"));
    EXPECT_EQ(KeychainHelper::load(testService, second), QStringLiteral("ander"));

    EXPECT_TRUE(KeychainHelper::deleteItem(testService, first));
    // deleteItem reports true only when it removed an item, so the second delete gives false.
    EXPECT_FALSE(KeychainHelper::deleteItem(testService, first));
    EXPECT_EQ(KeychainHelper::load(testService, first), std::nullopt);
    EXPECT_EQ(secretToolItemCount(testService, first), 0);
    EXPECT_EQ(KeychainHelper::load(testService, second), QStringLiteral("ander"));
}

TEST_F(KeychainHelperTest, EmptyValueLoadsAsEmptyTextAndMissingOrUnreadableItemsAsNothing)
{
    const QString empty = newAccount();
    // An empty secret is still filed as an item and loads as a present but empty text, which keeps
    // it apart from a missing item (nullopt).
    ASSERT_TRUE(KeychainHelper::save(QString(), testService, empty));
    const std::optional<QString> loaded = KeychainHelper::load(testService, empty);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->isEmpty());
    EXPECT_EQ(secretToolItemCount(testService, empty), 1);

    EXPECT_EQ(KeychainHelper::load(testService, newAccount()), std::nullopt);
    // The same account under another service finds nothing, so the service is part of what
    // identifies an item.
    EXPECT_EQ(KeychainHelper::load(QStringLiteral("nl.brevant.lumastage.other"), empty), std::nullopt);

    // Another program may have filed bytes that are not UTF-8 under the same attributes.
    const QString foreign = newAccount();
    // secret-tool store takes the secret from stdin; these three bytes are not valid UTF-8 (0xFF
    // never occurs in UTF-8), and load must give nothing rather than mangled text.
    ASSERT_EQ(runTool(QStringLiteral("secret-tool"),
                      {QStringLiteral("store"), QStringLiteral("--label=foreign"), QStringLiteral("server"),
                       testService, QStringLiteral("user"), foreign, QStringLiteral("type"),
                       QStringLiteral("plaintext")},
                      QByteArray("\xff\xfe\x80", 3))
                  .exitCode,
              0);
    EXPECT_EQ(KeychainHelper::load(testService, foreign), std::nullopt);
}

// The keychain is asked while reports of links and timers are due on the caller's thread: none of them
// may run before the call has returned, since the caller may be halfway through a change.
TEST_F(KeychainHelperTest, NothingDueOnTheCallersThreadRunsDuringACall)
{
    const QString account = newAccount();
    QStringList order;
    // A zero timer and a queued call are posted before the blocking calls; if any of those calls
    // ran the caller's events, their entries would land ahead of "save".
    QTimer::singleShot(0, [&] { order.append(QStringLiteral("timer")); });
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { order.append(QStringLiteral("queued report")); },
        Qt::QueuedConnection);

    ASSERT_TRUE(KeychainHelper::save(QStringLiteral("geheim"), testService, account));
    order.append(QStringLiteral("save"));
    EXPECT_EQ(KeychainHelper::load(testService, account), QStringLiteral("geheim"));
    order.append(QStringLiteral("load"));
    EXPECT_TRUE(KeychainHelper::deleteItem(testService, account));
    order.append(QStringLiteral("delete"));
    EXPECT_EQ(order, QStringList({QStringLiteral("save"), QStringLiteral("load"), QStringLiteral("delete")}));

    // Once control is back in the event loop both fire, in the order they were posted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 5; }, 5000));
    EXPECT_EQ(order.mid(3), QStringList({QStringLiteral("timer"), QStringLiteral("queued report")}));
}

// The GUI thread's forms return at once; the answer comes from the event loop, and never to an asker that is
// gone.
TEST_F(KeychainHelperTest, TheLaterFormsAnswerThroughTheEventLoop)
{
    const QString account = newAccount();
    // The asker is the context object: an answer is delivered only while it still exists.
    QObject asker;
    using Result = KeychainHelper::Result;
    // await runs the event loop for up to 30 s until the continuation has filled in the result.
    const auto await = [](const std::optional<Result> &result) {
        return QTest::qWaitFor([&] { return result.has_value(); }, 30000);
    };

    std::optional<Result> saved;
    KeychainHelper::saveLater(QStringLiteral("geheim"), testService, account, &asker,
                              [&](const Result &result) { saved = result; });
    EXPECT_FALSE(saved) << "no answer inside the call";
    ASSERT_TRUE(await(saved));
    // answered and done are separate: in the cases below, deleting or loading a missing item is
    // answered but not done, and without a keychain neither is set.
    EXPECT_TRUE(saved->answered);
    EXPECT_TRUE(saved->done);
    EXPECT_EQ(secretToolLookup(testService, account), QByteArray("geheim"));

    struct Case {
        const char *label;
        std::function<void(KeychainHelper::Continuation)> call;
        bool done;
        std::optional<QString> value;
    };
    // The cases run in order against one account: load finds the saved value, delete removes it,
    // then a second delete and a load both answer without effect and without a value.
    const QList<Case> cases = {
        {"load", [&](auto then) { KeychainHelper::loadLater(testService, account, &asker, then); }, true,
         QStringLiteral("geheim")},
        {"delete", [&](auto then) { KeychainHelper::deleteItemLater(testService, account, &asker, then); },
         true, std::nullopt},
        {"delete again",
         [&](auto then) { KeychainHelper::deleteItemLater(testService, account, &asker, then); }, false,
         std::nullopt},
        {"load after delete",
         [&](auto then) { KeychainHelper::loadLater(testService, account, &asker, then); }, false,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<Result> result;
        c.call([&](const Result &answer) { result = answer; });
        EXPECT_FALSE(result);
        ASSERT_TRUE(await(result));
        EXPECT_TRUE(result->answered);
        EXPECT_EQ(result->done, c.done);
        EXPECT_EQ(result->value, c.value);
    }

    // Answers come in the order asked: once the second is in, the first would have been.
    bool reachedTheGone = false;
    auto gone = std::make_unique<QObject>();
    KeychainHelper::loadLater(testService, account, gone.get(),
                              [&](const Result &) { reachedTheGone = true; });
    // The asker is destroyed before its answer can arrive, so its continuation must never run.
    gone.reset();
    std::optional<Result> after;
    // Answers come in the order asked, so once this one has arrived the dropped one would already
    // have run had it been delivered.
    KeychainHelper::loadLater(testService, account, &asker, [&](const Result &result) { after = result; });
    ASSERT_TRUE(await(after));
    EXPECT_FALSE(reachedTheGone);
}

// Runs itself again in a session whose bus offers no Secret Service, and looks for any file written.
TEST_F(KeychainHelperTest, WithoutAKeychainNothingIsStoredAnywhere)
{
    // A fixed account instead of newAccount leaves TearDown nothing to delete in either process.
    const QString account = QStringLiteral("smb-00000000-0000-0000-0000-000000000001");
    if (qEnvironmentVariableIsSet(childRoleVariable)) {
        EXPECT_FALSE(KeychainHelper::save(QStringLiteral("geheim"), testService, account));
        EXPECT_EQ(KeychainHelper::load(testService, account), std::nullopt);
        EXPECT_FALSE(KeychainHelper::deleteItem(testService, account));
        EXPECT_FALSE(KeychainHelper::read(testService, account).answered);
        QObject asker;
        std::optional<KeychainHelper::Result> saved;
        KeychainHelper::saveLater(QStringLiteral("geheim"), testService, account, &asker,
                                  [&](const KeychainHelper::Result &result) { saved = result; });
        // saveLater must still call back when there is no keychain; the "saved &&" guards below
        // keep the checks from reading an empty optional if the wait timed out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 30000));
        EXPECT_FALSE(saved && saved->answered);
        EXPECT_FALSE(saved && saved->done);
        return;
    }

    // privateBus runs the child under dbus-run-session with the written config; otherwise the
    // session bus address points at a socket path that nobody listens on.
    struct Case {
        const char *label;
        bool privateBus;
    };
    for (const Case &c :
         {Case{"a session bus with nothing on it", true}, Case{"no session bus at all", false}}) {
        SCOPED_TRACE(c.label);
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        const QString home = scratch.filePath(QStringLiteral("home"));
        const QString runtime = scratch.filePath(QStringLiteral("runtime"));
        const QString bus = scratch.filePath(QStringLiteral("bus"));
        for (const QString &dir : {home, runtime, bus})
            ASSERT_TRUE(QDir().mkpath(dir));
        // The runtime directory is made owner-only (0700), as the XDG base directory rules require
        // of it.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString busConfig = scratch.filePath(QStringLiteral("bus.conf"));
        ASSERT_TRUE(BareSessionBus::writeConfig(busConfig, bus));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childRoleVariable), QStringLiteral("1"));
        BareSessionBus::useFreshHome(environment, home, runtime);
        const QStringList self = {QCoreApplication::applicationFilePath(),
                                  QStringLiteral("--gtest_filter=KeychainHelperTest.WithoutAKeychain*")};
        ToolResult result;
        if (c.privateBus) {
            result = runTool(QStringLiteral("dbus-run-session"),
                             QStringList{QStringLiteral("--config-file=") + busConfig, QStringLiteral("--")} +
                                 self,
                             {}, environment);
        } else {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + bus + QStringLiteral("/nobody-listens"));
            result = runTool(self.first(), self.mid(1), {}, environment);
        }
        // The child exits 0 only if all its expectations held, and its output is printed when it
        // did not.
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();

        QStringList written;
        // Home and runtime are walked recursively, hidden entries included; any entry at all means
        // something was written to disk, and the case fails.
        for (const QString &dir : {home, runtime}) {
            for (QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                written.append(it.next());
        }
        EXPECT_TRUE(written.isEmpty()) << written.join(u' ').toStdString();
    }
}

// Runs itself again on a private bus where the Secret Service takes every call and never answers.
TEST_F(KeychainHelperTest, AKeychainThatNeverAnswersFailsWithinTheBound)
{
    // A fixed account, as in the test above, so TearDown has nothing to delete.
    const QString account = QStringLiteral("smb-00000000-0000-0000-0000-000000000002");
    if (qEnvironmentVariableIsSet(childRoleVariable)) {
        SilentService service;
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object is registered at the root path with SubPath, so it claims every path below;
        // taking the Secret Service's well-known name then routes keychain calls to it, where they
        // hang.
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &service, QDBusConnection::SubPath));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.secrets")));
        TimerScaleGuard fast(0.05);
        // Captures what the helper prints, so the failure messages below can be checked.
        StdoutCapture output;
        EXPECT_FALSE(KeychainHelper::save(QStringLiteral("geheim"), testService, account));
        EXPECT_EQ(KeychainHelper::load(testService, account), std::nullopt);
        EXPECT_TRUE(
            output.contains(QStringLiteral("Keychain: save failed: no answer from the keychain within 10 s")))
            << output.text().toStdString();
        EXPECT_TRUE(
            output.contains(QStringLiteral("Keychain: load failed: no answer from the keychain within 10 s")))
            << output.text().toStdString();

        // The GUI thread's form returns at once and its thread runs on until the bound gives the answer.
        QObject asker;
        // A zero timer sets ticked; the continuation copies it into tickedFirst, showing that the
        // event loop kept running while the load waited for its bound.
        bool ticked = false;
        bool tickedFirst = false;
        std::optional<KeychainHelper::Result> loaded;
        QTimer::singleShot(0, [&] { ticked = true; });
        KeychainHelper::loadLater(testService, account, &asker, [&](const KeychainHelper::Result &result) {
            tickedFirst = ticked;
            loaded = result;
        });
        EXPECT_FALSE(loaded);
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.has_value(); }, 30000));
        EXPECT_TRUE(tickedFirst);
        // After the bound the answer is marked unanswered and carries no value.
        EXPECT_FALSE(loaded->answered);
        EXPECT_FALSE(loaded->value);
        return;
    }

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    const QString bus = scratch.filePath(QStringLiteral("bus"));
    for (const QString &dir : {home, runtime, bus})
        ASSERT_TRUE(QDir().mkpath(dir));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString busConfig = scratch.filePath(QStringLiteral("bus.conf"));
    ASSERT_TRUE(BareSessionBus::writeConfig(busConfig, bus));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childRoleVariable), QStringLiteral("1"));
    // Here HOME and XDG_RUNTIME_DIR are set directly to the scratch directories.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The child runs on a private bus built from the written config, and the filter limits it to
    // this test.
    const ToolResult result =
        runTool(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--config-file=") + busConfig, QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=KeychainHelperTest.AKeychainThatNeverAnswers*")},
                {}, environment);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
}
