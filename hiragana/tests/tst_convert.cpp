#include "modConvert.h"

#include <QSet>
#include <QtTest>

class ConvertTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitConvertTable(); }
    void tableHasTheGroupsInOrder();
    void keysAreUniqueAndNoneIsAPrefixOfAnother_data();
    void keysAreUniqueAndNoneIsAPrefixOfAnother();
    void everyKeyLooksUpItsKanaInAnyCase_data();
    void everyKeyLooksUpItsKanaInAnyCase();
    void lookupOfUnknownUnits_data();
    void lookupOfUnknownUnits();
    void bothSpellingsOfAKana_data();
    void bothSpellingsOfAKana();
    void fillingTwiceGivesTheSameTable();
    void convert_data();
    void convert();
    void inputMethodSpellings_data();
    void inputMethodSpellings();
    void spellingsSetting_data();
    void spellingsSetting();
};

namespace {
void addModes() {
    QTest::addColumn<Spellings>("spellings");
    QTest::newRow("table") << Spellings::Table;
    QTest::newRow("ime") << Spellings::Ime;
}
} // namespace

void ConvertTest::keysAreUniqueAndNoneIsAPrefixOfAnother_data() {
    addModes();
}

void ConvertTest::everyKeyLooksUpItsKanaInAnyCase_data() {
    addModes();
}

void ConvertTest::tableHasTheGroupsInOrder() {
    const QVector<KanaPair>& table = ConversionTable();
    QCOMPARE(table.size(), 227);
    // Group sizes and the first letter every key of the group starts with (punctuation first, the four
    // gw- entries last).
    const QList<QPair<int, QChar>> groups = {
        {6, QChar()}, {1, u'a'},  {10, u'b'}, {10, u'c'}, {16, u'd'}, {1, u'e'},  {10, u'f'},
        {11, u'g'},   {10, u'h'}, {1, u'i'},  {10, u'j'}, {11, u'k'}, {11, u'l'}, {10, u'm'},
        {11, u'n'},   {1, u'o'},  {10, u'p'}, {10, u'r'}, {15, u's'}, {21, u't'}, {1, u'u'},
        {5, u'v'},    {5, u'w'},  {11, u'x'}, {5, u'y'},  {10, u'z'}, {4, u'g'},
    };
    int at = 0;
    for (const auto& [size, letter] : groups) {
        for (int i = 0; i < size; ++i, ++at) {
            const QString& key = table[at].Romaji;
            if (letter.isNull()) {
                QVERIFY2(key.size() == 1 && !key[0].isLetter(), qPrintable(key));
            } else {
                QVERIFY2(key.startsWith(letter), qPrintable(key));
            }
        }
    }
    QCOMPARE(at, 227);
    for (int i = 223; i < 227; ++i) {
        QVERIFY(table[i].Romaji.startsWith(QLatin1String("gw")));
    }
    QCOMPARE(table[0].Romaji, QStringLiteral(","));
    QCOMPARE(table[0].Kana, QStringLiteral("、"));
    QCOMPARE(table[226].Romaji, QStringLiteral("gwo"));
    QCOMPARE(table[226].Kana, QStringLiteral("ぐぉ"));
}

void ConvertTest::keysAreUniqueAndNoneIsAPrefixOfAnother() {
    QFETCH(Spellings, spellings);
    const QVector<KanaPair> table = AcceptedKeys(spellings);
    QSet<QString> seen;
    for (const KanaPair& pair : table) {
        QVERIFY2(!seen.contains(pair.Romaji), qPrintable(pair.Romaji));
        seen.insert(pair.Romaji);
        QVERIFY(pair.Romaji.size() >= 1 && pair.Romaji.size() <= 4);
        QCOMPARE(pair.Romaji, pair.Romaji.toLower());
        QVERIFY(pair.Kana.size() >= 1 && pair.Kana.size() <= 2);
    }
    for (const KanaPair& a : table) {
        for (const KanaPair& b : table) {
            if (&a != &b) {
                QVERIFY2(!b.Romaji.startsWith(a.Romaji), qPrintable(a.Romaji + " / " + b.Romaji));
            }
        }
    }
}

void ConvertTest::everyKeyLooksUpItsKanaInAnyCase() {
    QFETCH(Spellings, spellings);
    for (const KanaPair& pair : AcceptedKeys(spellings)) {
        QCOMPARE(LookupKana(pair.Romaji, spellings), pair.Kana);
        QCOMPARE(LookupKana(pair.Romaji.toUpper(), spellings), pair.Kana);
        // A key converts on its own, and so does a run of them.
        QCOMPARE(ConvertRomaji(pair.Romaji, spellings), pair.Kana);
        QCOMPARE(ConvertRomaji(pair.Romaji + pair.Romaji, spellings), pair.Kana + pair.Kana);
    }
}

// Units the table has no key for; some of them the input methods' spellings know.
void ConvertTest::lookupOfUnknownUnits_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("ime");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("lone n") << "n"
                            << "";
    QTest::newRow("n apostrophe") << "n'"
                                  << "ん";
    QTest::newRow("xn") << "xn"
                        << "ん";
    QTest::newRow("ca") << "ca"
                        << "か";
    QTest::newRow("q") << "qa"
                       << "くぁ";
    QTest::newRow("xtsu") << "xtsu"
                          << "っ";
    QTest::newRow("ltsu") << "ltsu"
                          << "っ";
    QTest::newRow("small wa") << "xwa"
                              << "ゎ";
    QTest::newRow("digit") << "1"
                           << "";
    QTest::newRow("space") << " "
                           << "";
    QTest::newRow("full-width a") << "ａ"
                                  << "";
    QTest::newRow("kana typed directly") << "か"
                                         << "";
    QTest::newRow("key with a space") << "ka "
                                      << "";
    QTest::newRow("five letters") << "xtsuu"
                                  << "";
}

void ConvertTest::lookupOfUnknownUnits() {
    QFETCH(QString, unit);
    QFETCH(QString, ime);
    QCOMPARE(LookupKana(unit), QString());
    QCOMPARE(LookupKana(unit, Spellings::Ime), ime);
}

void ConvertTest::bothSpellingsOfAKana_data() {
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("kana");
    QTest::newRow("chi") << "chi"
                         << "ti"
                         << "ち";
    QTest::newRow("fu") << "fu"
                        << "hu"
                        << "ふ";
    QTest::newRow("shi") << "shi"
                         << "si"
                         << "し";
    QTest::newRow("tsu") << "tsu"
                         << "tu"
                         << "つ";
    QTest::newRow("ji") << "ji"
                        << "zi"
                        << "じ";
    QTest::newRow("cha") << "cha"
                         << "tya"
                         << "ちゃ";
    QTest::newRow("small tsu") << "xtu"
                               << "ltu"
                               << "っ";
    QTest::newRow("small ya") << "xya"
                              << "lya"
                              << "ゃ";
}

void ConvertTest::bothSpellingsOfAKana() {
    QFETCH(QString, one);
    QFETCH(QString, other);
    QFETCH(QString, kana);
    QCOMPARE(LookupKana(one), kana);
    QCOMPARE(LookupKana(other), kana);
}

void ConvertTest::fillingTwiceGivesTheSameTable() {
    const QVector<KanaPair> first = ConversionTable();
    InitConvertTable();
    const QVector<KanaPair>& second = ConversionTable();
    QCOMPARE(second.size(), first.size());
    for (int i = 0; i < first.size(); ++i) {
        QCOMPARE(second[i].Romaji, first[i].Romaji);
        QCOMPARE(second[i].Kana, first[i].Kana);
    }
}

void ConvertTest::convert_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("doubled t") << "kitte"
                               << "きって";
    QTest::newRow("doubled k") << "kokko"
                               << "こっこ";
    QTest::newRow("cc then cha") << "maccha"
                                 << "まっちゃ";
    QTest::newRow("tc is not doubled") << "matcha"
                                       << "まtcha";
    QTest::newRow("nn then ni") << "konnnichiha"
                                << "こんにちは";
    QTest::newRow("nn gives n") << "kannji"
                                << "かんじ";
    QTest::newRow("lone n stops") << "kanji"
                                  << "かnji";
    QTest::newRow("unfinished syllable") << "kan"
                                         << "かn";
    QTest::newRow("nn before a") << "nna"
                                 << "んあ";
    QTest::newRow("nnna") << "nnna"
                          << "んな";
    QTest::newRow("nnn") << "nnn"
                         << "んn";
    QTest::newRow("kk") << "kk"
                        << "っk";
    QTest::newRow("kka") << "kka"
                         << "っか";
    QTest::newRow("ttsu") << "ttsu"
                          << "っつ";
    QTest::newRow("cchi") << "cchi"
                          << "っち";
    QTest::newRow("upper case") << "KA"
                                << "か";
    QTest::newRow("doubled upper case") << "KKA"
                                        << "っか";
    QTest::newRow("mixed case is not doubled") << "Kka"
                                               << "Kka";
    QTest::newRow("digit stops") << "ka1ka"
                                 << "か1ka";
    QTest::newRow("leading digit") << "1ka"
                                   << "1ka";
    QTest::newRow("space stops") << "a a"
                                 << "あ a";
    QTest::newRow("doubled y") << "kyya"
                               << "っyya";
    QTest::newRow("punctuation") << "-,./[]"
                                 << "ー、。・「」";
    QTest::newRow("two long marks") << "--"
                                    << "ーー";
    QTest::newRow("vu ye wi wo") << "vuyewiwo"
                                 << "ヴいぇうぃを";
    QTest::newRow("xtu") << "xtu"
                         << "っ";
    QTest::newRow("ltu") << "ltu"
                         << "っ";
    QTest::newRow("xtsu has no key") << "xtsu"
                                     << "xtsu";
    // Lines of the lessons, typed as a learner would.
    QTest::newRow("issinnittai") << "issinnittai"
                                 << "いっしんいったい";
    QTest::newRow("icchouittann") << "icchouittann"
                                  << "いっちょういったん";
    QTest::newRow("wi-nn") << "wi-nn"
                           << "うぃーん";
    // The lesson shows "whi-nn" as a second spelling, so whi is a key in every mode.
    QTest::newRow("whi-nn as the hint shows it") << "whi-nn"
                                                 << "うぃーん";
    QTest::newRow("trailing space stays") << "kakikukeko "
                                          << "かきくけこ ";
    QTest::newRow("space between syllables") << "ka ki"
                                             << "か ki";
    // Our own: unusual input never breaks the scanner.
    QTest::newRow("only a lone n") << "n"
                                   << "n";
    QTest::newRow("triple x") << "xxxa"
                              << "っっぁ";
    QTest::newRow("full-width letters") << "ｋａ"
                                        << "ｋａ";
    QTest::newRow("emoji between") << "ka\U0001F600ka"
                                   << "か\U0001F600ka";
    QTest::newRow("kana typed directly") << "かka"
                                         << "かka";
    QTest::newRow("kelvin sign lower-cases to k") << "\u212Aa"
                                                  << "か";
    QTest::newRow("long doubled tail") << QStringLiteral("ka") + QString(38, u'q')
                                       << QStringLiteral("か") + QString(37, u'っ') + QStringLiteral("q");
}

void ConvertTest::convert() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(ConvertRomaji(typed), shown);
}

// With the input methods' spellings (left as typed with the table alone), while typing and once confirmed.
// Typed text, then what the table makes of it (confirmed or not), what the input methods' spellings make of
// it while it is typed, and once Enter confirms it.
void ConvertTest::inputMethodSpellings_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("ime");
    QTest::addColumn<QString>("confirmed");
    QTest::newRow("lone n before a consonant") << QStringLiteral("kanji") << QStringLiteral("かnji")
                                               << QStringLiteral("かんじ") << QStringLiteral("かんじ");
    QTest::newRow("lone n before w and upper case") << QStringLiteral("zeNwa") << QStringLiteral("ぜNwa")
                                                    << QStringLiteral("ぜんわ") << QStringLiteral("ぜんわ");
    QTest::newRow("n apostrophe before a vowel") << QStringLiteral("kan'i") << QStringLiteral("かn'i")
                                                 << QStringLiteral("かんい") << QStringLiteral("かんい");
    QTest::newRow("xn") << QStringLiteral("xnxn") << QStringLiteral("xnxn") << QStringLiteral("んん")
                        << QStringLiteral("んん");
    QTest::newRow("lone n at the end waits") << QStringLiteral("ippan") << QStringLiteral("いっぱn")
                                             << QStringLiteral("いっぱn") << QStringLiteral("いっぱん");
    QTest::newRow("lone n at the end, then a space") << QStringLiteral("hon ") << QStringLiteral("ほn ")
                                                     << QStringLiteral("ほn ") << QStringLiteral("ほん ");
    QTest::newRow("nn still wins") << QStringLiteral("konnnichiha") << QStringLiteral("こんにちは")
                                   << QStringLiteral("こんにちは") << QStringLiteral("こんにちは");
    QTest::newRow("n before y waits for the syllable")
        << QStringLiteral("konya") << QStringLiteral("こにゃ") << QStringLiteral("こにゃ")
        << QStringLiteral("こにゃ");
    QTest::newRow("c-row") << QStringLiteral("cacicuceco") << QStringLiteral("cacicuceco")
                           << QStringLiteral("かしくせこ") << QStringLiteral("かしくせこ");
    QTest::newRow("q-row") << QStringLiteral("qaqiquqeqo") << QStringLiteral("qaqiquqeqo")
                           << QStringLiteral("くぁくぃくくぇくぉ") << QStringLiteral("くぁくぃくくぇくぉ");
    QTest::newRow("wh-") << QStringLiteral("whawhiwhuwhewho") << QStringLiteral("whawhiwhuwhewho")
                         << QStringLiteral("うぁうぃううぇうぉ") << QStringLiteral("うぁうぃううぇうぉ");
    QTest::newRow("tw- and dw-") << QStringLiteral("twatwitwetwodwadwidwedwo")
                                 << QStringLiteral("twatwitwetwodwadwidwedwo")
                                 << QStringLiteral("とぁとぃとぇとぉどぁどぃどぇどぉ")
                                 << QStringLiteral("とぁとぃとぇとぉどぁどぃどぇどぉ");
    QTest::newRow("hw-") << QStringLiteral("hwahwihwehwohwyu") << QStringLiteral("hwahwihwehwohwyu")
                         << QStringLiteral("ふぁふぃふぇふぉふゅ") << QStringLiteral("ふぁふぃふぇふぉふゅ");
    QTest::newRow("small tsu") << QStringLiteral("xtsultsu") << QStringLiteral("xtsultsu")
                               << QStringLiteral("っっ") << QStringLiteral("っっ");
    QTest::newRow("wyi wye") << QStringLiteral("wyiwye") << QStringLiteral("wyiwye") << QStringLiteral("ゐゑ")
                             << QStringLiteral("ゐゑ");
    QTest::newRow("small wa ka ke") << QStringLiteral("xwalwaxkalke") << QStringLiteral("xwalwaxkalke")
                                    << QStringLiteral("ゎゎヵヶ") << QStringLiteral("ゎゎヵヶ");
    QTest::newRow("doubled letter still") << QStringLiteral("kocchi") << QStringLiteral("こっち")
                                          << QStringLiteral("こっち") << QStringLiteral("こっち");
}

void ConvertTest::inputMethodSpellings() {
    QFETCH(QString, typed);
    QFETCH(QString, table);
    QFETCH(QString, ime);
    QFETCH(QString, confirmed);
    QCOMPARE(ConvertRomaji(typed), table);
    QCOMPARE(CommitRomaji(typed, Spellings::Table), table);
    QCOMPARE(ConvertRomaji(typed, Spellings::Ime), ime);
    QCOMPARE(CommitRomaji(typed, Spellings::Ime), confirmed);
}

void ConvertTest::spellingsSetting_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<Spellings>("spellings");
    QTest::newRow("unset") << QString() << Spellings::Table;
    QTest::newRow("table") << "table" << Spellings::Table;
    QTest::newRow("ime") << "ime" << Spellings::Ime;
    QTest::newRow("any case, blanks around") << " IME " << Spellings::Ime;
    QTest::newRow("unknown") << "kana" << Spellings::Table;
}

void ConvertTest::spellingsSetting() {
    QFETCH(QString, value);
    QFETCH(Spellings, spellings);
    QCOMPARE(SpellingsFromSetting(value), spellings);
}

QTEST_APPLESS_MAIN(ConvertTest)
#include "tst_convert.moc"
