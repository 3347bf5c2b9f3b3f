// The panel "Mots-clés": the library's catalogue grouped by family, and the
// words that completion offers.
#include <QTest>

#include <polonaise/KeywordCatalogue.h>

#include "KeywordModel.h"

using namespace atelier;

class KeywordModelTest : public QObject {
  Q_OBJECT

private slots:
  void GroupsEveryKeywordByFamily();
  void OffersWordsAndNamesForCompletion();
};

void KeywordModelTest::GroupsEveryKeywordByFamily() {
  TKeywordModel model;
  const QStringList families = {"Arithmétique",          "Comparaisons", "Logique floue", "Fonctions transcendantes",
                                "Puissances et racines", "Factorielle"};
  QCOMPARE(model.rowCount(), families.size());
  QStringList words;
  for (int f = 0; f < model.rowCount(); ++f) {
    const QModelIndex family = model.index(f, 0);
    QCOMPARE(family.data().toString(), families[f]);
    QCOMPARE(model.WordAt(family), QString()); // a family inserts nothing
    for (int r = 0; r < model.rowCount(family); ++r) {
      const QModelIndex word = model.index(r, TKeywordModel::WordColumn, family);
      QCOMPARE(model.WordAt(model.index(r, TKeywordModel::ExampleColumn, family)), word.data().toString());
      QVERIFY(!model.index(r, TKeywordModel::DescriptionColumn, family).data().toString().isEmpty());
      QVERIFY(model.index(r, TKeywordModel::ExampleColumn, family).data().toString().contains(QStringLiteral(" → ")));
      words << word.data().toString();
    }
  }
  QStringList catalogue;
  for (const polonaise::TKeywordEntry& k : polonaise::KeywordCatalogue())
    catalogue << QString::fromUtf8(k.Word.data(), static_cast<qsizetype>(k.Word.size()));
  QCOMPARE(words, catalogue);
  QVERIFY(words.contains(QStringLiteral("±")));
}

void KeywordModelTest::OffersWordsAndNamesForCompletion() {
  const QStringList words =
      TKeywordModel::CompletionWords({QStringLiteral("x"), QStringLiteral("Exp"), QStringLiteral("vitesse")});
  for (const char* w : {"exp", "hcos", "nsans", "abs", "x", "vitesse"}) QVERIFY2(words.contains(QLatin1String(w)), w);
  for (const char* w : {"+", "<=", "!", "±", "Exp"}) QVERIFY2(!words.contains(QString::fromUtf8(w)), w);
  QCOMPARE(words.count(QStringLiteral("x")), 1);
}

QTEST_MAIN(KeywordModelTest)
#include "KeywordModel_test.moc"
