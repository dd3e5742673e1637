// Where results go when the settings are wrong, and passwords in every form kept out of what is logged.
#include "Database.h"
#include "DbCore.h"
#include "DbTestKit.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using halvor::db::Problem;

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void settingsAreTakenOrRefused_data();
    void settingsAreTakenOrRefused();
    void aRefusedSettingIsToldOnceAndTheRunStaysOnThisComputer();
    void passwordsAreHiddenInEveryForm_data();
    void passwordsAreHiddenInEveryForm();
};

void TestSettings::cleanup() {
    qunsetenv("HALVOR_DATABASE");
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Halvor", "Halvor").clear();
}

void TestSettings::settingsAreTakenOrRefused_data() {
    QTest::addColumn<bool>("fromEnvironment"); // else from the setting Database/Url
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("taken"); // what DB_DefaultPath() gives; empty: this computer's file
    const QString home = QDir::homePath();
    QTest::newRow("a server") << true << "postgresql://halvor_class@school/halvor"
                              << "postgresql://halvor_class@school/halvor";
    QTest::newRow("a server, upper case") << false << "POSTGRES://school:5433/halvor"
                                          << "POSTGRES://school:5433/halvor";
    QTest::newRow("a file") << true << "/srv/halvor/VUR.MDB"
                            << "/srv/halvor/VUR.MDB";
    QTest::newRow("a file in the home folder") << false << "~/kiroku/VUR.MDB" << home + "/kiroku/VUR.MDB";
    QTest::newRow("one slash too few") << false << "postgresql:/halvor_class@localhost/halvor"
                                       << "";
    QTest::newRow("a relative path") << true << "kiroku/VUR.MDB"
                                     << "";
    QTest::newRow("a port that is no number") << true << "postgresql://school:54x2/halvor"
                                              << "";
    QTest::newRow("a port out of range") << false << "postgresql://school:70000/halvor"
                                         << "";
    QTest::newRow("a setting libpq does not know") << true << "postgresql://school/halvor?colour=blue"
                                                   << "";
    QTest::newRow("a parameter without a value") << true << "postgresql://school/halvor?sslmode"
                                                 << "";
}

void TestSettings::settingsAreTakenOrRefused() {
    QFETCH(bool, fromEnvironment);
    QFETCH(QString, value);
    QFETCH(QString, taken);
    if (fromEnvironment)
        qputenv("HALVOR_DATABASE", value.toUtf8());
    else
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Halvor", "Halvor")
            .setValue("Database/Url", value);
    QCOMPARE(DB_DefaultPath(), taken.isEmpty() ? DB_LocalPath() : taken);
}

void TestSettings::aRefusedSettingIsToldOnceAndTheRunStaysOnThisComputer() {
    QTemporaryDir dir(scratchBase() + QStringLiteral("/settings-XXXXXX"));
    qputenv("VUR_MDB", dir.filePath("VUR.MDB").toUtf8());
    qputenv("HALVOR_DATABASE", "postgresql:/halvor_class:s3cret@localhost/halvor");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("HALVOR_DATABASE.*refused"));
    for (int run = 1; run <= 2; ++run) {
        DB_T_DIGIT row;
        row.Pelvoran = 12;
        row.PelvoranFlag = 1;
        const auto outcome = DB_SaveOutcome(DB_InsertT_Digit(DB_DefaultPath(), &row), run);
        QVERIFY(outcome.stored && outcome.server.isEmpty());
        // Once per program: in the log, and to the learner.
        QCOMPARE(outcome.problem, run == 1 ? Problem::BadSettings : Problem::None);
        QCOMPARE(DB_SavedNote(outcome).isEmpty(), run == 2);
        QVERIFY(!DB_SavedNote(outcome).contains(QRegularExpression("[A-Za-z]")));
    }
    QCOMPARE(Peek(dir.filePath("VUR.MDB")).rows("select count(*) from T_Digit").first().first().toInt(), 2);
    QVERIFY(!QFileInfo::exists(QStringLiteral("postgresql:")));
}

void TestSettings::passwordsAreHiddenInEveryForm_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept"); // what must stay readable
    QTest::newRow("user information") << "postgresql://halvor_class:s3cret@school/halvor"
                                      << "@school/halvor";
    QTest::newRow("upper-case scheme") << "POSTGRESQL://halvor_class:s3cret@school/halvor"
                                       << "@school/halvor";
    QTest::newRow("an @ in the password") << "postgresql://u:s3c@ret@school:5432/halvor"
                                          << "@school:5432/halvor";
    QTest::newRow("one slash") << "postgresql:/u:s3cret@school/halvor"
                               << "@school/halvor";
    QTest::newRow("first parameter") << "postgresql://u@school/halvor?password=s3cret&sslmode=require"
                                     << "sslmode=require";
    QTest::newRow("a later parameter, upper case")
        << "postgresql://u@school/halvor?sslmode=require&PASSWORD=s3cret"
        << "sslmode=require";
    QTest::newRow("keyword form") << "host=school password=s3cret dbname=halvor"
                                  << "dbname=halvor";
    QTest::newRow("keyword form, quoted") << "host=school password = 's3 cr\\'et' dbname=halvor"
                                          << "dbname=halvor";
}

void TestSettings::passwordsAreHiddenInEveryForm() {
    QFETCH(QString, text);
    QFETCH(QString, kept);
    const QString masked = halvor::db::maskPasswords(text);
    QVERIFY2(!masked.contains("s3") && !masked.contains("et'"), qPrintable(masked));
    QVERIFY2(masked.contains(kept), qPrintable(masked));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
